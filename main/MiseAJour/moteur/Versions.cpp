#include "MiseAJour/moteur/Versions.h"

namespace {
bool chiffre(char c) { return c >= '0' && c <= '9'; }

// La suite de chiffres qui commence en i, sans ses zéros de tête ; i passe après elle.
std::string_view nombre(std::string_view texte, size_t& i)
{
    const size_t debut = i;
    while (i < texte.size() && chiffre(texte[i])) ++i;
    std::string_view suite = texte.substr(debut, i - debut);
    while (suite.size() > 1 && suite.front() == '0') suite.remove_prefix(1);
    return suite;
}
}  // namespace

int comparerVersions(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (chiffre(a[i]) && chiffre(b[j])) {
            const auto x = nombre(a, i);
            const auto y = nombre(b, j);
            // Sans zéros de tête, le plus long est le plus grand ; à longueur égale, l'ordre
            // des caractères est celui des valeurs.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}
