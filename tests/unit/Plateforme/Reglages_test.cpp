/*
 * Pins down how stored preference strings become usable settings, and what is allowed to be
 * stored. The reading tests put raw text into an in-memory store, or leave the key out, and
 * compare the value read back. The first-name tests go the other way: they write through
 * retenirPrenom, then check both the name read back and the number of writes.
 */
#include "Plateforme/Reglages.h"

#include "fakes/PreferencesMemoire.h"

#include <gtest/gtest.h>

TEST(Reglages, Voile)
{
    struct Cas {
        std::optional<std::string> range;
        double attendu;
    };
    // An absent key gives the default 0.85, while a present but unreadable text gives 0. Otherwise
    // the longest numeric prefix counts and is clamped to 0..1: "0.3abc" gives 0.3, "1e" gives 1,
    // "1.7" gives 1.
    const Cas cas[] = {
        {std::nullopt, 0.85}, {"1.7", 1.0},   {"-0.2", 0.0}, {"0.4", 0.4},   {"abc", 0.0},
        {"", 0.0},            {"1", 1.0},     {"0", 0.0},    {" 0.5", 0.5},  {"0.3abc", 0.3},
        {"nan", 0.0},         {"1e-1", 0.1},  {"1e", 1.0},   {".25", 0.25},  {"-.5", 0.0},
        {"1e999", 1.0},
        {"0." + std::string(400, '0') + "1", 0.0},  // sous-dépassement : zéro, pas l'infini
        {"1" + std::string(400, '0'), 1.0},
        {"0,5", 0.0},                                  // la virgule n'est pas un point
    };
    for (const auto& c : cas) {
        PreferencesMemoire p;
        if (c.range) p.valeurs["voile"] = *c.range;
        EXPECT_DOUBLE_EQ(Reglages::voile(p), c.attendu) << (c.range ? *c.range : "(absent)");
    }
}

TEST(Reglages, Prelancement)
{
    struct Cas {
        std::optional<std::string> range;
        bool attendu;
    };
    // Absent means true, but an empty string means false. Leading blanks and zeros are passed
    // over, then the first character decides: "01" is true, "00" and "abc" are false.
    const Cas cas[] = {
        {std::nullopt, true}, {"false", false}, {"true", true},  {"YES", true},  {"no", false},
        {"1", true},          {"0", false},     {"", false},     {" t", true},   {"9", true},
        {"00", false},        {"01", true},     {"abc", false},  {"Y", true},    {"N", false},
    };
    for (const auto& c : cas) {
        PreferencesMemoire p;
        if (c.range) p.valeurs["prelancement"] = *c.range;
        EXPECT_EQ(Reglages::prelancement(p), c.attendu) << (c.range ? *c.range : "(absent)");
    }
}

TEST(Reglages, TexteDouble)
{
    struct Cas {
        double valeur;
        const char* attendu;
    };
    // The text is the shortest one that reads back as the same double. Plain notation holds from
    // 0.0001 up to below 1e16 and keeps at least one decimal; outside that range the exponent has
    // at least two digits. The sign of -0.0 survives.
    const Cas cas[] = {
        {0.85, "0.85"},
        {1.0, "1.0"},
        {0.0, "0.0"},
        {0.4, "0.4"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.0005, "0.0005"},
        {0.00012345, "0.00012345"},
        {0.001, "0.001"},
        {0.09999999999999999, "0.09999999999999999"},
        {0.00009999999999999999, "9.999999999999999e-05"},
        {1e-05, "1e-05"},
        {5e-324, "5e-324"},
        {2.5e-10, "2.5e-10"},
        {100000.0, "100000.0"},
        {123456789.0, "123456789.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {-0.0001, "-0.0001"},
        {-1e-05, "-1e-05"},
        {-0.0, "-0.0"},
    };
    for (const auto& c : cas) EXPECT_EQ(Reglages::texteDouble(c.valeur), c.attendu) << c.attendu;
}

TEST(Reglages, PrenomVideJamaisEcrit)
{
    PreferencesMemoire p;
    Reglages::retenirPrenom(p, std::string("Léa"));
    Reglages::retenirPrenom(p, std::string(""));
    Reglages::retenirPrenom(p, std::nullopt);
    EXPECT_EQ(Reglages::prenom(p), "Léa");
    // Three calls, one write: the empty and the absent name leave the stored one untouched.
    EXPECT_EQ(p.ecritures, 1);
}

TEST(Reglages, PrenomRangePropre)
{
    struct Cas {
        std::string donne;
        std::optional<std::string> range;  // rien : pas d'écriture
    };
    // The byte E9 alone is not valid UTF-8 and becomes U+FFFD (EF BF BD). Control characters are
    // dropped and the printable rest stays; a name made only of them is not written. The literals
    // are split because a following "a" would be read as part of the hex escape.
    const Cas cas[] = {
        {"Léa", "Léa"},
        {"L\xE9" "a", "L\xEF\xBF\xBD" "a"},
        {"\x1B]0;titre\x07Zoé\r", "]0;titreZoé"},
        {"\x1B\r\x07", std::nullopt},
    };
    for (const auto& c : cas) {
        PreferencesMemoire p;
        Reglages::retenirPrenom(p, c.donne);
        EXPECT_EQ(Reglages::prenom(p), c.range) << c.donne;
        EXPECT_EQ(p.ecritures, c.range ? 1 : 0) << c.donne;
    }
}
