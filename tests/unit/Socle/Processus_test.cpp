#include "Socle/Processus.h"

#include <gtest/gtest.h>

TEST(LigneReponse, UneSeuleLigneQuoiQueDiseLeTexte)
{
    struct Cas {
        std::string texte;
        std::string ligne;
    };
    const Cas cas[] = {
        {"", ""},  // rideau, lancer : pas de ligne
        {"OK", "OK\n"},
        {"OK 0123abcd", "OK 0123abcd\n"},
        {"ERREUR annule", "ERREUR annule\n"},
        {"OK ? (1\r\nOK 9)", "OK ? (1OK 9)\n"},  // version prise telle quelle dans le paquet
        {"OK 1.2\n", "OK 1.2\n"},
        {"ERREUR a\tb\x1B[0m", "ERREUR ab[0m\n"},
        {"OK a\xE2\x80\xA8" "b", "OK ab\n"},  // séparateur de ligne
        {"OK L\xE9" "a", "OK L\xEF\xBF\xBD" "a\n"},
        {"OK Léa", "OK Léa\n"},
    };
    for (const auto& c : cas) EXPECT_EQ(ligneReponse(c.texte), c.ligne) << c.texte;
}
