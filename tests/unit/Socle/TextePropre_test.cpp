#include "Socle/TextePropre.h"

#include <gtest/gtest.h>

TEST(TextePropre, Cas)
{
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Cas {
        std::string donne;
        std::string attendu;
    };
    const Cas cas[] = {
        {"Léa", "Léa"},
        {"", ""},
        {"Anne-Marie O'Neil", "Anne-Marie O'Neil"},
        {"Zoë 😀 Ἀθηνᾶ", "Zoë 😀 Ἀθηνᾶ"},
        {"\xEF\xBF\xBD", r},                          // U+FFFD déjà là : gardé
        // Contrôles retirés, le reste du texte gardé.
        {"A\x1B[31mB", "A[31mB"},
        {"Léa\r\n", "Léa"},
        {"\x07" "Bip", "Bip"},
        {"a\tb", "ab"},
        {"a\x7F" "b", "ab"},
        {"a\xC2\x85" "b", "ab"},                      // U+0085, contrôle C1
        {"a\xC2\x9F" "b", "ab"},
        {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},           // espace insécable : du texte
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "ab"},      // séparateurs de ligne et de paragraphe
        {"\x1B\r\x07", ""},
        // UTF-8 invalide : une U+FFFD par suite fautive.
        {"L\xE9" "a", "L" + r + "a"},                 // Latin-1
        {"\xFF", r},
        {"\x80", r},
        {"\xC0\xAF", r + r},                          // forme trop longue
        {"\xE0\x80\xAF", r + r + r},
        {"\xED\xA0\x80", r + r + r},                  // demi-code UTF-16
        {"\xF4\x90\x80\x80", r + r + r + r},          // au-delà de U+10FFFF
        {"\xE2\x82", r},                              // coupé à la fin
        {"\xE2\x82x", r + "x"},
        {"\xF0\x9F\x98" "a", r + "a"},
        {"\xF0\x9F\x98\x80\xF0\x9F", "😀" + r},
    };
    for (const auto& c : cas) EXPECT_EQ(textePropre(c.donne), c.attendu) << c.donne;
}
