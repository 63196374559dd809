// Archive d'une publication : un tar (compressé ou non) de l'arbre installé, chemins
// relatifs au préfixe : bin/pavoix, lib/pavoix/<fichier>, share/pavoix/<chemin>.
//
// extraireArchive(archive, dossier) : extrait dans `dossier` (existant, vide) ; seuls des
// fichiers ordinaires et des dossiers que l'installation accepte sont admis (la règle de
// main/ArbrePublication.h : ni lien, ni chemin absolu, ni « .. », ni nom réservé à
// l'installation), sans entrée en double ; bin/pavoix, share/pavoix/Info et les deux
// modules lib/pavoix/libpavoix-carte.so, lib/pavoix/libpavoix-apercu.so et lib/pavoix/libpavoix-maj.so sont exigés. Les fichiers de bin/ et lib/ sont exécutables (0755), les autres 0644.
// Rend rien en cas de succès, sinon la description de l'erreur (le dossier peut alors
// contenir une partie de l'arbre : à l'appelant de le retirer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Archive {
inline constexpr std::uint64_t tailleMaximale = std::uint64_t{1} << 30;
inline constexpr size_t entreesMaximales = 10000;

std::optional<std::string> extraireArchive(const std::string& archive, const std::string& dossier);
}  // namespace Archive
