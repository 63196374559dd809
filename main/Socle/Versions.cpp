#include "Socle/Versions.h"

namespace Versions {
namespace {
bool chiffre(char c) { return c >= '0' && c <= '9'; }

// La suite de chiffres qui commence en i, sans ses zéros de tête ; i passe après elle.
std::string_view suiteDeChiffres(std::string_view texte, size_t& i)
{
    const size_t debut = i;
    while (i < texte.size() && chiffre(texte[i])) ++i;
    std::string_view suite = texte.substr(debut, i - debut);
    while (suite.size() > 1 && suite.front() == '0') suite.remove_prefix(1);
    return suite;
}
}  // namespace

int comparer(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (chiffre(a[i]) && chiffre(b[j])) {
            const std::string_view na = suiteDeChiffres(a, i);
            const std::string_view nb = suiteDeChiffres(b, j);
            // Sans zéros de tête, la plus longue suite est la plus grande valeur.
            if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb)) return c < 0 ? -1 : 1;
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
}  // namespace Versions
