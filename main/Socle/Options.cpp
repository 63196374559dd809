/*
 * Captures the command line and reads options and numbers from it. Options::lire stores the verb
 * and the raw elements after it; the lookup functions then scan such a list on demand, without a
 * table of known keys.
 */
#include "Socle/Options.h"

#include <charconv>
#include <cmath>

std::optional<std::string> option(std::string_view cle, const std::vector<std::string>& liste)
{
    for (size_t i = 0; i < liste.size(); ++i) {
        if (liste[i] == cle) {
            if (i + 1 < liste.size()) return liste[i + 1];
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string raisonLibre(const std::vector<std::string>& liste)
{
    // Steps by two because keys and values come in pairs: in "--a x motif", position 1 is skipped
    // as a value and "motif" at position 2 is returned.
    for (size_t i = 0; i < liste.size(); i += 2) {
        if (!liste[i].starts_with("--")) return liste[i];
    }
    return "vous identifier";
}

std::optional<double> nombre(std::string_view texte)
{
    // from_chars ne prend ni "+" ni les blancs ; il prend "nan" et "inf", qu'on refuse.
    if (!texte.empty() && texte.front() == '+') {
        texte.remove_prefix(1);
        // Without this test "+-5" would pass, since from_chars accepts the minus left after the
        // plus is removed.
        if (!texte.empty() && texte.front() == '-') return std::nullopt;
    }
    if (texte.empty()) return std::nullopt;
    double valeur = 0;
    auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur,
                                         std::chars_format::general);
    // The whole text must be consumed: "12px" stops at "p" and gives nothing.
    if (fin != texte.data() + texte.size()) return std::nullopt;
    if (erreur == std::errc::result_out_of_range) return std::nullopt;
    if (erreur != std::errc() || !std::isfinite(valeur)) return std::nullopt;
    return valeur;
}

std::optional<double> optionNombre(std::string_view cle, const std::vector<std::string>& liste)
{
    const auto texte = option(cle, liste);
    if (!texte) return std::nullopt;
    return nombre(*texte);
}

Options Options::lire(int argc, char** argv, const char* (*env)(const char*))
{
    Options o;
    if (argc > 1) {
        o.verbe = argv[1];
        // With argc equal to 2 both bounds coincide and the list is empty.
        o.liste.assign(argv + 2, argv + argc);
    }
    // A variable set to empty text is kept as a value; only nullptr leaves the field absent.
    if (const char* v = env("PAVOIX_DELAI")) o.delaiArmement = v;
    if (const char* v = env("PAVOIX_CODE")) o.codeAutomatique = v;
    return o;
}
