/*
 * Pins the text of a journal line: elapsed seconds with one decimal in a fixed prefix, then the
 * message unaltered and one added newline. A table covers rounding and odd durations, and later
 * tests cover the locale and a start time that stays the same between calls.
 */
#include "Socle/Journal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

TEST(Journal, FormatDuTempsEcoule)
{
    struct Cas {
        double ecoule;
        const char* attendu;
    };
    const Cas cas[] = {
        {0.0, "[Pavoix +0.0 s] m\n"},
        {0.04, "[Pavoix +0.0 s] m\n"},
        {0.26, "[Pavoix +0.3 s] m\n"},
        {2.46, "[Pavoix +2.5 s] m\n"},
        {125.0, "[Pavoix +125.0 s] m\n"},
        {12345.67, "[Pavoix +12345.7 s] m\n"},  // pas de séparateur de milliers
        {-3.2, "[Pavoix +0.0 s] m\n"},          // horloge reculée
        {std::nan(""), "[Pavoix +0.0 s] m\n"},
        {-std::numeric_limits<double>::infinity(), "[Pavoix +0.0 s] m\n"},
    };
    for (const auto& c : cas) EXPECT_EQ(Journal::ligne(c.ecoule, "m"), c.attendu) << c.ecoule;
}

TEST(Journal, MessageInchangeEtUnSeulSautDeLigne)
{
    EXPECT_EQ(Journal::ligne(0.0, ""), "[Pavoix +0.0 s] \n");
    EXPECT_EQ(Journal::ligne(1.0, "a\nb\n"), "[Pavoix +1.0 s] a\nb\n\n");
    EXPECT_EQ(Journal::ligne(1.0, "« ⌥ » é…"), "[Pavoix +1.0 s] « ⌥ » é…\n");
}

TEST(Journal, LePointNeDependPasDeLaLocale)
{
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8") && !std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "aucune locale à virgule installée";
    // 1.25 is exact in binary, so the tie goes to the even digit and gives 1.2; a comma would mean
    // that the locale had leaked in.
    EXPECT_EQ(Journal::ligne(1.25, "x"), "[Pavoix +1.2 s] x\n");
    std::setlocale(LC_ALL, "C");
}

TEST(Journal, DebutFixeApresLePremierUsage)
{
    EXPECT_EQ(Journal::debutJournal(), Journal::debutJournal());
}
