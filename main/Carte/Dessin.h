// Dessin : les formes et les effets communs des vues de la carte, sur Cairo.
//
// Unités : points ; la transformation courante de `cr` porte l'échelle des pixels.
#pragma once

#include "Carte/Couleurs.h"

#include <cairo.h>

#include <functional>
#include <initializer_list>
#include <optional>

struct Rect {
    double x = 0, y = 0, l = 0, h = 0;

    double cx() const { return x + l / 2; }
    double cy() const { return y + h / 2; }
    Rect retrait(double d) const { return {x + d, y + d, l - 2 * d, h - 2 * d}; }
    bool contient(double px, double py) const { return px >= x && px < x + l && py >= y && py < y + h; }
    static Rect centre(double cx, double cy, double l, double h) { return {cx - l / 2, cy - h / 2, l, h}; }
};

struct Arret {
    double position;
    Couleur couleur;
    double opacite = 1;
};

// Rectangle à coins continus (courbure qui s'installe progressivement le long du bord).
void rectangleContinu(cairo_t* cr, const Rect& r, double rayon);
// Rectangle aux coins en quarts de cercle de ce rayon.
void rectangleArrondi(cairo_t* cr, const Rect& r, double rayon);
// Capsule : demi-cercles aux deux bouts du plus petit côté.
void capsule(cairo_t* cr, const Rect& r);
void cercle(cairo_t* cr, double cx, double cy, double rayon);

void source(cairo_t* cr, Couleur c, double opacite = 1);
// Dégradé linéaire de (x0, y0) à (x1, y1) ; les arrêts sont posés tels quels.
cairo_pattern_t* degrade(double x0, double y0, double x1, double y1, std::initializer_list<Arret> arrets);
// Dégradé vertical du haut au bas de r, arrêts également espacés.
cairo_pattern_t* degradeVertical(const Rect& r, std::initializer_list<Arret> arrets);
cairo_pattern_t* degradeHorizontal(const Rect& r, std::initializer_list<Arret> arrets);
// Pose le motif comme source puis le libère.
void sourceMotif(cairo_t* cr, cairo_pattern_t* motif);

// Disque flou analytique (grand halo) : disque de rayon `rayon`, flou d'écart type sigma.
void disqueFlou(cairo_t* cr, double cx, double cy, double rayon, double sigma, Couleur c, double opacite);

// Sous cette opacité, avecOpacite ne peint rien.
constexpr double opaciteNulle = 0.001;
// Peint `dessin` dans un groupe puis le compose à l'opacité donnée (rien sous 1/1000).
void avecOpacite(cairo_t* cr, double opacite, const std::function<void()>& dessin);
// De même, le groupe borné aux pixels de `boite` (points du repère courant), où tient tout le
// dessin : le groupe ne couvre pas toute la surface.
void avecOpacite(cairo_t* cr, double opacite, const Rect& boite, const std::function<void()>& dessin);

// Les pixels entiers de l'appareil qui couvrent `boite`, avec un pixel de plus de chaque côté
// pour le lissage des bords ; rien si la boîte dépasse 4096 pixels de côté.
struct Pixels {
    int x, y, l, h;
};
std::optional<Pixels> pixelsDe(cairo_t* cr, const Rect& boite);
// Échelle autour d'un point.
void echelleAutour(cairo_t* cr, double cx, double cy, double facteur);
