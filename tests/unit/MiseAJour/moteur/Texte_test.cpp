#include "MiseAJour/moteur/Texte.h"

#include <gtest/gtest.h>

TEST(Texte, LigneSure)
{
    struct Cas {
        std::string texte;
        size_t borne;
        std::string attendu;
    };
    const Cas cas[] = {
        {"archive de la version 1.2", 200, "archive de la version 1.2"},
        {"a\nb\rc\td", 200, "a?b?c?d"},
        {"é\xe2\x80\xa8z", 200, "é?z"},                     // séparateur de ligne Unicode
        {std::string("a\0b", 3), 200, "a\xef\xbf\xbd" "b"},  // NUL : remplacé comme un octet invalide
        {"\xff\xfe" "ok", 200, "\xef\xbf\xbd\xef\xbf\xbdok"},  // octets invalides remplacés
        {"\x1b[31mrouge", 200, "?[31mrouge"},
        {std::string(500, 'x'), 10, std::string(10, 'x') + "…"},
        {"ééééé", 3, "éé…"},                                  // jamais au milieu d'un caractère
        {"", 10, ""},
    };
    for (const auto& c : cas) EXPECT_EQ(ligneSure(c.texte, c.borne), c.attendu) << c.texte;
}
