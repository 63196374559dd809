// Contraste : les textes secondaires de la carte (indice, texte indicatif du mot de passe,
// boutons du pied) sous un thème GTK à haut contraste (HighContrast, HighContrastInverse) sont
// dessinés à une opacité qui leur donne au moins 4,5:1 sur le fond de la carte ; hors de ces
// thèmes, les opacités de la carte (0,6, 0,38, 0,55) restent.
#pragma once

#include "Carte/Couleurs.h"

#include <string_view>

// Luminance relative d'une couleur sRVB, et rapport de contraste de deux couleurs (1 à 21).
double luminance(Couleur c);
double contraste(Couleur a, Couleur b);
// `dessus` à l'opacité `opacite` posé sur `dessous`.
Couleur composer(Couleur dessus, double opacite, Couleur dessous);

struct OpacitesTextes {
    double indice = 0.6;
    double indication = 0.38;
    double pied = 0.55;
};
OpacitesTextes opacitesTextes(bool hautContraste);

// Un nom de thème GTK (le réglage gtk-theme-name, ou GTK_THEME et sa variante « nom:sombre »)
// est-il un thème à haut contraste ?
bool themeHautContraste(std::string_view theme);
