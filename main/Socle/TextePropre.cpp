/*
 * Cleans a text in a single pass by decoding its UTF-8 by hand. Each well-formed character is
 * copied unless retire rejects its code point, and each malformed run is replaced. Every path
 * moves i forward by at least one byte, so the loop ends.
 */
#include "Socle/TextePropre.h"

namespace {
constexpr std::string_view remplacement = "\xEF\xBF\xBD";  // U+FFFD

// Une ligne de plus ou une séquence d'échappement du terminal n'a rien à faire dans un nom.
bool retire(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }
}  // namespace

std::string textePropre(std::string_view texte)
{
    std::string resultat;
    resultat.reserve(texte.size());
    size_t i = 0;
    while (i < texte.size()) {
        const auto octet = [&](size_t k) { return static_cast<unsigned char>(texte[k]); };
        const unsigned char tete = octet(i);
        size_t longueur = 1;
        // Bornes du deuxième octet : ni forme trop longue, ni demi-code UTF-16, rien après U+10FFFF.
        unsigned char bas = 0x80, haut = 0xBF;
        char32_t point = tete;
        if (tete >= 0x80) {
            // C0 and C1 are left out because they could only start overlong forms.
            if (tete >= 0xC2 && tete <= 0xDF) {
                longueur = 2;
                point = tete & 0x1F;
            } else if (tete >= 0xE0 && tete <= 0xEF) {
                longueur = 3;
                point = tete & 0x0F;
            } else if (tete >= 0xF0 && tete <= 0xF4) {
                longueur = 4;
                point = tete & 0x07;
            } else {
                resultat += remplacement;
                ++i;
                continue;
            }
            // For E0 9F the second byte is below A0, so E0 gives one replacement and 9F, read
            // again as a first byte, gives another.
            if (tete == 0xE0) bas = 0xA0;
            if (tete == 0xED) haut = 0x9F;
            if (tete == 0xF0) bas = 0x90;
            if (tete == 0xF4) haut = 0x8F;
        }
        size_t lus = 1;
        for (; lus < longueur && i + lus < texte.size(); ++lus) {
            const unsigned char suite = octet(i + lus);
            if (suite < (lus == 1 ? bas : 0x80) || suite > (lus == 1 ? haut : 0xBF)) break;
            // Each following byte adds six bits: C3 A9 gives 3, then 3 shifted by six plus 0x29,
            // which is 0xE9.
            point = (point << 6) | (suite & 0x3F);
        }
        if (lus < longueur) {
            resultat += remplacement;
            // Only the accepted bytes are skipped, so the one that broke the sequence is read
            // afresh: E2 82 41 gives a replacement, then "A". A sequence cut off by the end of the
            // text also lands here.
            i += lus;
            continue;
        }
        if (!retire(point)) resultat.append(texte.substr(i, longueur));
        i += longueur;
    }
    return resultat;
}
