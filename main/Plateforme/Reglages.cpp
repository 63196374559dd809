/*
 * Turns stored preference text into typed settings, and numbers back into text. Reading is
 * lenient: leading blanks are skipped, trailing text is ignored, and unreadable input gives zero
 * or false rather than an error. Defaults apply only when the key holds no value, so an empty
 * stored text is read, not replaced. Nothing is cached: each setting is fetched again from the
 * Preferences passed in.
 */
#include "Plateforme/Reglages.h"

#include "Plateforme/Preferences.h"
#include "Socle/TextePropre.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <charconv>

namespace Reglages {

namespace {
bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool chiffre(char c) { return c >= '0' && c <= '9'; }

std::string_view sansBlancs(std::string_view texte)
{
    while (!texte.empty() && blanc(texte.front())) texte.remove_prefix(1);
    return texte;
}
}  // namespace

double lireDouble(std::string_view texte)
{
    texte = sansBlancs(texte);
    size_t i = 0;
    bool negatif = false;
    if (i < texte.size() && (texte[i] == '+' || texte[i] == '-')) negatif = texte[i++] == '-';
    // The sign stays out of the slice and is reapplied at the end, so "-0" gives -0.0.
    const size_t debut = i;
    size_t chiffres = 0;
    while (i < texte.size() && chiffre(texte[i])) ++i, ++chiffres;
    if (i < texte.size() && texte[i] == '.') {
        ++i;
        while (i < texte.size() && chiffre(texte[i])) ++i, ++chiffres;
    }
    // A lone sign or "." has no digit and reads as zero, while ".5" and "5." pass.
    if (chiffres == 0) return 0.0;
    // L'exposant ne compte que s'il a au moins un chiffre.
    if (i < texte.size() && (texte[i] == 'e' || texte[i] == 'E')) {
        // j looks ahead, so "2e+" leaves i before the e and reads as 2, while "2e+3x" reads as
        // 2000.
        size_t j = i + 1;
        if (j < texte.size() && (texte[j] == '+' || texte[j] == '-')) ++j;
        if (j < texte.size() && chiffre(texte[j])) {
            while (j < texte.size() && chiffre(texte[j])) ++j;
            i = j;
        }
    }
    // strtod de la locale C : débordement vers l'infini, sous-dépassement vers zéro, sans
    // dépendre du séparateur décimal de l'utilisateur.
    static const locale_t localeC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // strtod_l needs a terminated string, which a view does not guarantee.
    const std::string nombre(texte.substr(debut, i - debut));
    const double valeur = strtod_l(nombre.c_str(), nullptr, localeC);
    return negatif ? -valeur : valeur;
}

bool lireBooleen(std::string_view texte)
{
    texte = sansBlancs(texte);
    // One sign, then the zeros, are dropped: "-007" leaves "7" and gives true, "0.5" leaves ".5"
    // and gives false.
    if (!texte.empty() && (texte.front() == '+' || texte.front() == '-')) texte.remove_prefix(1);
    while (!texte.empty() && texte.front() == '0') texte.remove_prefix(1);
    if (texte.empty()) return false;
    const char c = texte.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string texteDouble(double valeur)
{
    char tampon[64];
    // L'exposant décimal de l'écriture la plus courte décide de la forme, pas la longueur du
    // texte : to_chars seul écrirait 0.0001 « 1e-04 », plus court que « 0.0001 ».
    auto [finScientifique, erreur] = std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::scientific);
    if (erreur != std::errc()) return "0.0";
    const std::string scientifique(tampon, finScientifique);
    const auto e = scientifique.find('e');
    if (e == std::string::npos) return scientifique;  // nan, inf
    // atoi accepts the sign and padding zero of the exponent: "1e-05" gives -5.
    const int exposant = std::atoi(scientifique.c_str() + e + 1);
    if (valeur != 0.0 && (exposant < -4 || exposant >= 16)) return scientifique;
    auto [fin, erreurFixe] = std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::fixed);
    if (erreurFixe != std::errc()) return scientifique;
    std::string texte(tampon, fin);
    if (texte.find('.') == std::string::npos) texte += ".0";
    return texte;
}

double voile(Preferences& preferences)
{
    const auto texte = preferences.texte(cleVoile);
    if (!texte) return 0.85;
    const double valeur = lireDouble(*texte);
    // The negated test would also catch NaN; an overflowing "1e999" reads as infinity and becomes
    // 1.0 below.
    if (!(valeur >= 0.0)) return 0.0;
    if (valeur >= 1.0) return 1.0;
    return valeur;
}

bool prelancement(Preferences& preferences)
{
    const auto texte = preferences.texte(clePrelancement);
    if (!texte) return true;
    return lireBooleen(*texte);
}

std::optional<std::string> prenom(Preferences& preferences) { return preferences.texte(clePrenom); }

void retenirPrenom(Preferences& preferences, const std::optional<std::string>& valeur)
{
    if (!valeur) return;
    const std::string propre = textePropre(*valeur);
    // A text that cleaning empties leaves the stored name untouched.
    if (!propre.empty()) preferences.ecrire(clePrenom, propre);
}

}  // namespace Reglages
