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

// Ombre (ou lueur) d'une forme : l'alpha de ce que `forme` peint, flouté (écart type
// rayon / 2), teinté de `couleur` à `opacite`, décalé de (dx, dy). `boite` borne la forme
// (en points, repère courant). L'ombre seule est peinte ; la forme, c'est à l'appelant.
void ombre(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, Couleur couleur,
           double opacite, double rayon, double dx = 0, double dy = 0);
// Un calque peint par `dessin`, flouté (écart type rayon / 2) et composé à `opacite`.
void calqueFlou(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& dessin, double rayon,
                double opacite);
// Une lueur teinte d'un dégradé horizontal : l'alpha de ce que `forme` peint, flouté (écart
// type rayon / 2), multiplié pixel par pixel par `teinte` (un motif qui ne varie qu'en x dans le
// repère courant, sans rotation) et composé à `opacite`. Un seul canal à flouter au lieu de
// quatre : la teinte varie peu sur la largeur du flou.
void lueurTeinte(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, cairo_pattern_t* teinte,
                 double rayon, double opacite);
// Trace le chemin courant (épaisseur, bouts et jonctions de `cr`) teint de `teinte` (un motif qui
// ne varie qu'en x, sans rotation) à `opacite`, comme un trait peint de ce motif : la couverture
// est rendue par Cairo dans une image A8 alignée, puis multipliée par la teinte de chaque colonne
// et posée d'un coup (la composition générale de Cairo, pixel par pixel, coûte le double). Le
// chemin est consommé. Les images de travail sont fournies par l'appelant.
class Tampon;
void traitTeint(cairo_t* cr, const Rect& boite, cairo_pattern_t* teinte, double opacite, Tampon& couverture, Tampon& image);
// L'ombre puis la forme.
void avecOmbre(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, Couleur couleur,
               double opacite, double rayon, double dx = 0, double dy = 0);

// Disque flou analytique (grand halo) : disque de rayon `rayon`, flou d'écart type sigma.
void disqueFlou(cairo_t* cr, double cx, double cy, double rayon, double sigma, Couleur c, double opacite);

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
