/*
 * Filters relative paths down to a fixed layout under bin, lib and share. cheminAdmis trims a
 * path, has morceaux split it, checks the parts, then returns the trimmed path or nullopt.
 */
#include "Socle/ArbrePublication.h"

#include <string_view>
#include <vector>

namespace ArbrePublication {
std::vector<std::string> morceaux(const std::string& chemin)
{
    std::vector<std::string> resultat;
    size_t debut = 0;
    // With <=, a trailing slash yields a last empty part: "a/" gives "a" and "".
    while (debut <= chemin.size()) {
        const size_t barre = chemin.find('/', debut);
        const size_t fin = barre == std::string::npos ? chemin.size() : barre;
        resultat.push_back(chemin.substr(debut, fin - debut));
        if (barre == std::string::npos) break;
        debut = barre + 1;
    }
    return resultat;
}

namespace {
// Le plan, le verrou et les temporaires du dossier des modules ne viennent jamais d'un arbre.
bool reserve(const std::string& nom) { return nom.front() == '.' || std::string_view(nom).starts_with(nomPlan); }
}  // namespace

std::optional<std::string> cheminAdmis(std::string chemin, bool dossier)
{
    while (chemin.rfind("./", 0) == 0) chemin.erase(0, 2);
    while (!chemin.empty() && chemin.back() == '/') chemin.pop_back();
    if (chemin.empty() || chemin.front() == '/') return std::nullopt;
    const auto parties = morceaux(chemin);
    for (const auto& p : parties) {
        // Refusing empty parts, as in "a//b", also lets reserve call front().
        if (p.empty() || p == "." || p == "..") return std::nullopt;
        for (const char c : p) {
            // Without the cast, UTF-8 bytes would be negative where char is signed, and refused.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        }
    }
    const size_t n = parties.size();
    if (parties[0] == "bin") {
        if (dossier) return n == 1 ? std::optional(chemin) : std::nullopt;
        return n == 2 && parties[1] == "pavoix" ? std::optional(chemin) : std::nullopt;
    }
    // n == 1 comes first because parties[1] does not exist then.
    if ((parties[0] == "lib" || parties[0] == "share") && (n == 1 || parties[1] == "pavoix")) {
        if (dossier) return (n <= 2 || parties[0] == "share") ? std::optional(chemin) : std::nullopt;
        // Files sit directly in lib/pavoix: "lib/pavoix/x" passes, "lib/pavoix/a/x" has n = 4 and
        // fails.
        if (parties[0] == "lib") return n == 3 && !reserve(parties[2]) ? std::optional(chemin) : std::nullopt;
        return n >= 3 ? std::optional(chemin) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace ArbrePublication
