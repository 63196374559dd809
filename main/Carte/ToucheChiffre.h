// ToucheChiffre : dans un champ qui ne prend que des chiffres, une touche du rang du haut donne
// son chiffre quel que soit l'état de Maj, sur toute disposition : en AZERTY la touche « & / 1 »
// donne 1 sans Maj ; en QWERTZ « ! / 1 » donne 1 avec Maj. Une lettre ne donne rien.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// `niveaux` : les symboles (keysyms X) des deux premiers niveaux de la touche dans le groupe
// actif. Le premier chiffre ASCII parmi eux (keysyms 0x30 à 0x39), sinon rien.
std::optional<char> chiffreDeTouche(std::span<const uint32_t> niveaux);
