// Transferts par libcurl : https:, http: sur la boucle locale seulement, file: quand
// l'appelant le permet. Redirections suivies à la main (au plus redirectionsMaximales),
// chacune soumise aux mêmes règles sauf file:, jamais permis après une redirection.
//
// - adresseRefusee(adresse, fichierPermis) : la raison du refus, ou rien si elle est permise.
// - resoudre(base, adresse) : l'adresse absolue (relative à base), ou rien.
// - transferer(...) : envoie les octets reçus à `recevoir`, repart de zéro (via
//   `recommencer`) à chaque redirection ; échoue au-delà de `borne` octets, après
//   `delaiTotal` secondes pour l'ensemble des sauts ou 10 s sans connexion. Une réponse HTTP
//   autre que 200 est un échec. `origine` (par défaut l'adresse elle-même) : l'adresse d'où
//   vient la chaîne (le flux, pour son archive), qui décide si http: local est permis.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Transfert {
inline constexpr int redirectionsMaximales = 5;
inline constexpr long delaiConnexion = 10;

enum class Issue { reussi, refuse, echoue, tropLong };

struct Resultat {
    Issue issue = Issue::echoue;
    std::string description;     // en français, vide si réussi
    std::string adresseFinale;   // après redirections
};

std::optional<std::string> adresseRefusee(const std::string& adresse, bool fichierPermis);
// De même pour un saut dont la chaîne est partie de `origine` : http: (boucle locale) n'est
// permis que si `origine` était elle-même sur la boucle locale.
std::optional<std::string> adresseRefusee(const std::string& adresse, bool fichierPermis,
                                          const std::string& origine);
std::optional<std::string> resoudre(const std::string& base, const std::string& adresse);

Resultat transferer(const std::string& adresse, bool fichierPermis, std::uint64_t borne, long delaiTotal,
                    const std::function<bool(const char*, size_t)>& recevoir,
                    const std::function<bool()>& recommencer, const std::string& origine = {});
}  // namespace Transfert
