// BoutonVerre : le style des boutons principaux de la carte.
//
// Plein : étiquette noire sur une capsule en dégradé vert → turquoise. Sinon : étiquette
// blanche sur une capsule blanche à 0,1 (0,2 pressée) cerclée de blanc à 0,16 — la matière
// de verre du système n'existe pas ici, `verre` retombe donc sur cette forme. Pressé, le
// bouton entier passe à 0,85 d'opacité et à 0,98 d'échelle (0,12 s, sortie douce).
#pragma once

#include "Carte/Animation.h"
#include "Carte/Dessin.h"

#include <string>

struct BoutonVerre {
    bool plein = false;
    bool verre = true;

    static constexpr double taillePolice = 14;
    static constexpr double marge = 11;  // au-dessus et au-dessous de l'étiquette
    static double hauteur();             // hauteur naturelle du bouton

    // `presse` : progression de l'appui, 0 relâché, 1 pressé.
    void dessiner(cairo_t* cr, const Rect& cadre, const std::string& etiquette, double presse = 0) const;
};
