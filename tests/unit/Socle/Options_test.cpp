/*
 * Checks how command-line words become option values, a free-text reason, numbers and an Options
 * object. Lookup works on a flat list of words: a name gives the word right after it, and the
 * numeric variant gives nothing if that word does not convert. Options::lire takes the environment
 * as a function, so the tests supply variables without touching the real environment.
 */
#include "Socle/Options.h"

#include <gtest/gtest.h>

#include <cmath>

using Liste = std::vector<std::string>;

TEST(Option, TrouveLaValeurQuiSuitLaPremiereOccurrence)
{
    struct Cas {
        Liste liste;
        std::optional<std::string> attendu;
    };
    const Cas cas[] = {
        {{"--prenom", "Léa"}, "Léa"},
        {{"--duree", "5", "--prenom", "Léa", "--prenom", "Max"}, "Léa"},
        {{"--prenom", "--duree"}, "--duree"},  // pris tel quel, même s'il ressemble à une option
        {{"--prenom"}, std::nullopt},          // dernière position : pas de valeur
        {{"mot", "--prenom"}, std::nullopt},
        {{}, std::nullopt},
        {{"--Prenom", "Léa"}, std::nullopt},   // la casse compte
        {{"-prenom", "Léa"}, std::nullopt},
        {{"--prenom", ""}, ""},
    };
    for (const auto& c : cas) EXPECT_EQ(option("--prenom", c.liste), c.attendu);
}

TEST(RaisonLibre, PremierMotLibreAuxPositionsPaires)
{
    struct Cas {
        Liste liste;
        std::string attendu;
    };
    // Words go in pairs, so free text counts at even positions. In {"--inconnu", "mot", "libre"},
    // position 0 is an option, "mot" at 1 is passed over as its value, and "libre" at 2 is
    // returned. With no such word, the result is the default reason.
    const Cas cas[] = {
        {{"--prenom", "Léa", "ouvrir le dossier"}, "ouvrir le dossier"},
        {{"Léa"}, "Léa"},
        {{"--prenom", "Léa"}, "vous identifier"},
        {{}, "vous identifier"},
        {{"--inconnu", "mot", "libre"}, "libre"},
        {{"--inconnu", "mot"}, "vous identifier"},  // le mot est en position 1 : c'est la valeur
        {{"signer le bon", "--prenom", "Léa"}, "signer le bon"},
        {{"", "x"}, ""},  // un texte vide ne commence pas par "--"
    };
    for (const auto& c : cas) EXPECT_EQ(raisonLibre(c.liste), c.attendu);
}

TEST(Nombre, DecimauxOrdinairesSeulement)
{
    struct Cas {
        const char* texte;
        std::optional<double> attendu;
    };
    // The whole text must be a finite decimal: a space at either end, a trailing unit or a
    // hexadecimal form gives nothing, and 1e999 is refused because it overflows a double.
    const Cas cas[] = {
        {"5", 5.0},     {"2.5", 2.5},     {"-3", -3.0},   {"+4", 4.0},     {"1e2", 100.0},
        {"1.5E-1", 0.15}, {".5", 0.5},    {"5.", 5.0},    {"0", 0.0},
        {"", std::nullopt},    {"abc", std::nullopt},  {"5s", std::nullopt},
        {" 5", std::nullopt},  {"5 ", std::nullopt},   {"nan", std::nullopt},
        {"NaN", std::nullopt}, {"inf", std::nullopt},  {"-infinity", std::nullopt},
        {"+-1", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt},
        {"--duree", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const auto& c : cas) EXPECT_EQ(nombre(c.texte), c.attendu) << '"' << c.texte << '"';
}

TEST(OptionNombre, TexteQuiNeConvertitPasVautAbsent)
{
    EXPECT_EQ(optionNombre("--duree", {"--duree", "5"}), 5.0);
    EXPECT_EQ(optionNombre("--duree", {"--duree", "cinq"}), std::nullopt);
    EXPECT_EQ(optionNombre("--duree", {"--duree"}), std::nullopt);
    EXPECT_EQ(optionNombre("--duree", {"5"}), std::nullopt);
}

TEST(Options, LectureDeLaLigneEtDeLEnvironnement)
{
    struct Cas {
        std::vector<const char*> argv;
        std::optional<std::string> verbe;
        std::vector<std::string> liste;
    };
    const Cas cas[] = {
        {{"pavoix"}, std::nullopt, {}},
        {{"pavoix", ""}, "", {}},  // un verbe vide n'est pas l'absence de verbe
        {{"pavoix", "prouver"}, "prouver", {}},
        {{"pavoix", "apercu", "a.png", "--etat", "echec"}, "apercu", {"a.png", "--etat", "echec"}},
    };
    for (const auto& c : cas) {
        std::vector<char*> argv;
        // lire takes mutable char pointers, as main receives them, hence the cast. The pointers
        // lead to string literals, so writing through them would be undefined.
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        const Options o = Options::lire(static_cast<int>(argv.size()), argv.data(), [](const char*) -> const char* {
            return nullptr;
        });
        EXPECT_EQ(o.verbe, c.verbe);
        EXPECT_EQ(o.liste, c.liste);
        EXPECT_EQ(o.delaiArmement, std::nullopt);
        EXPECT_EQ(o.codeAutomatique, std::nullopt);
    }
    char nom[] = "pavoix";
    char* argv[] = {nom};
    const Options o = Options::lire(1, argv, [](const char* n) -> const char* {
        // The name becomes a std::string because == between two const char* would compare
        // addresses, not text.
        const std::string cle = n;
        return cle == "PAVOIX_DELAI" ? "1.5" : cle == "PAVOIX_CODE" ? "123456" : nullptr;
    });
    // The delay is still text at this stage; lire does not convert it to a number.
    EXPECT_EQ(o.delaiArmement, "1.5");
    EXPECT_EQ(o.codeAutomatique, "123456");
    EXPECT_EQ(o.option("--etat"), std::nullopt);
}
