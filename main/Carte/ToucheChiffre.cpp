/*
 * Picks the first digit keysym, whose value already is its ASCII code.
 */
#include "Carte/ToucheChiffre.h"

std::optional<char> chiffreDeTouche(std::span<const uint32_t> niveaux)
{
    for (const uint32_t s : niveaux)
        if (s >= 0x30 && s <= 0x39) return static_cast<char>(s);
    return std::nullopt;
}
