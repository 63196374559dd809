// FluxDirect : les vagues du flux d'ouverture (lueurs floues et traits) et les lueurs de ses
// étincelles, calculées colonne par colonne dans une image aux pixels de l'appareil et posées
// d'un coup, au lieu d'un trait, d'un calque flouté et d'une teinte par vague et par image.
//
// - Trait : dans chaque colonne, le segment de la polyligne qui la traverse, épaissi de part et
//   d'autre (e/2 × √(1 + pente²) à la verticale) ; la couverture de chaque pixel est l'aire
//   exacte entre les deux bords droits du segment. Bouts coupés droit en x = 0 et x = w, où la
//   teinte est transparente (les bouts ronds n'y montrent rien).
// - Lueur : le trait d'épaisseur e + 3 flouté d'une gaussienne (écart type 2,5 points), calculé
//   en travers de la vague (profil Φ((d + E/2)/σ) − Φ((d − E/2)/σ) à la distance d de l'axe) et
//   aux deux bouts ; étincelle : le profil du disque flou (Flou.h).
// - Les couches sont composées l'une sur l'autre dans l'ordre du dessin (la composition est
//   associative), en virgule flottante, puis posées une fois.
//
// Rend faux (rien dessiné) si la transformation courante n'est pas une échelle uniforme sans
// rotation, ou si l'image ne peut être faite : l'appelant dessine alors par Cairo.
#pragma once

#include <cairo.h>

#include <array>
#include <vector>

class Tampon;

struct TravailFlux {
    std::vector<float> couleurs;  // l × h pixels prémultipliés, quatre flottants, par colonne
    std::vector<int> haut, bas;   // l'étendue touchée de chaque colonne
    std::vector<float> profil;    // le profil en travers de la lueur d'une vague
    std::vector<std::array<float, 4>> teintes;  // la teinte de chaque colonne
    std::vector<double> enveloppes, ys;         // l'enveloppe et une vague, tous les 2 points
    double largeurEnveloppes = -1;              // la largeur de bande des enveloppes gardées
};

// Repère courant : l'origine au coin haut-gauche de la bande w × h, en points.
bool composerFluxDirect(cairo_t* cr, double w, double h, double t, TravailFlux& travail, Tampon& image);
