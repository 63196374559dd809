// ArbrePublication : la forme de l'arbre d'une publication, chemins relatifs au préfixe. Une
// seule règle pour l'extraction de l'archive et pour l'installation : ce qui a été préparé
// s'installe, ce qui ne s'installerait pas n'est jamais préparé.
//
// cheminAdmis(chemin, dossier) : le chemin sans « ./ » de tête ni « / » final s'il est admis,
// sinon rien. Admis : le fichier bin/pavoix ; les fichiers lib/pavoix/<nom>, sauf les noms que
// l'installation tient pour elle (son plan, nomPlan et ses variantes ; son verrou et ses
// temporaires, qui commencent par « . ») ; les fichiers share/pavoix/<chemin> ; les dossiers
// bin, lib, lib/pavoix, share, share/pavoix et ceux sous share/pavoix. Jamais de composant
// vide, « . », « .. », ni de caractère de contrôle.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ArbrePublication {
inline constexpr const char* nomPlan = "installation-maj";
inline constexpr const char* nomVerrou = ".verrou-maj";

std::optional<std::string> cheminAdmis(std::string chemin, bool dossier);

// Les composants d'un chemin coupé à chaque « / » (vides compris).
std::vector<std::string> morceaux(const std::string& chemin);
}  // namespace ArbrePublication
