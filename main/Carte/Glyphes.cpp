/*
 * Draws five symbols as Cairo paths around a given centre, with the caller's current source. Each
 * function derives a unit from the requested size and expresses its coordinates as fractions of
 * it, so the drawing scales as a whole. Pen, fill rule and rotation changes sit between a save and
 * a restore, so the caller gets its graphics state back, but the current path is lost.
 */
#include "Carte/Glyphes.h"

#include "Carte/Dessin.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;
double rad(double degres) { return degres * pi / 180; }

// Sets the pen in its constructor and restores nothing when destroyed: create it after cairo_save,
// so that the function's cairo_restore undoes it.
struct Trait {
    double largeur;
    explicit Trait(cairo_t* cr, double l) : largeur(l)
    {
        cairo_set_line_width(cr, l);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
};
}  // namespace

namespace Glyphes {

void empreinte(cairo_t* cr, double cx, double cy, double taille)
{
    // Crêtes concentriques autour d'un noyau : des arches ouvertes vers le bas, aux jambes
    // de longueurs inégales, entourées de crêtes extérieures réduites à des arcs.
    const double u = taille * 1.15;
    const double oy = cy + 0.05 * u;
    cairo_save(cr);
    Trait trait(cr, taille * 0.055);
    // Angles are in degrees and grow clockwise on screen because y points down, so 180 to 360
    // passes over the top.
    struct Crete {
        double rayon, jambeGauche, jambeDroite, debut, fin;  // jambes en u sous le centre (< 0 : aucune)
    };
    const Crete cretes[] = {
        {0.075, 0.15, 0.25, 180, 360},
        {0.155, 0.28, 0.13, 180, 360},
        {0.235, 0.21, 0.30, 180, 360},
        {0.315, -1, 0.20, 162, 360},
        {0.395, -1, -1, 204, 336},
    };
    for (const Crete& c : cretes) {
        const double r = c.rayon * u;
        cairo_new_path(cr);
        // With a current point set, cairo_arc first draws a line to the start of the arc, which
        // makes the left leg. Without one, the ridge starts directly on the arc. For a size of
        // 100, u is 115: the first ridge has a radius of 8.6 and its left leg ends 17.25 below oy.
        if (c.jambeGauche >= 0) cairo_move_to(cr, cx - r, oy + c.jambeGauche * u);
        cairo_arc(cr, cx, oy, r, rad(c.debut), rad(c.fin));
        if (c.jambeDroite >= 0) cairo_line_to(cr, cx + r, oy + c.jambeDroite * u);
        cairo_stroke(cr);
    }
    // Fragments sur les flancs : le grain de l'empreinte.
    const double fragments[][3] = {{0.395, 154, 188}, {0.395, 350, 372}, {0.315, 128, 146}};
    for (const auto& f : fragments) {
        cairo_new_path(cr);
        cairo_arc(cr, cx, oy, f[0] * u, rad(f[1]), rad(f[2]));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void coche(cairo_t* cr, double cx, double cy, double taille)
{
    const double k = taille * 0.95;
    cairo_save(cr);
    Trait trait(cr, taille * 0.115);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - 0.36 * k, cy + 0.01 * k);
    cairo_line_to(cr, cx - 0.11 * k, cy + 0.27 * k);
    cairo_line_to(cr, cx + 0.37 * k, cy - 0.30 * k);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void cadenas(cairo_t* cr, double cx, double cy, double taille)
{
    const double k = taille * 1.1;
    cairo_save(cr);
    // Corps plein, coins arrondis.
    const double l = 0.62 * k, h = 0.47 * k, r = 0.1 * k;
    const double x = cx - l / 2, y = cy - 0.02 * k;
    cairo_new_path(cr);
    rectangleArrondi(cr, {x, y, l, h}, r);
    cairo_fill(cr);
    // Anse.
    Trait trait(cr, 0.095 * k);
    // Replaces the round caps: the legs stop flat, 0.01 k inside the body, which leaves no seam
    // between them.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const double ra = 0.19 * k;
    const double ya = y - 0.12 * k;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - ra, y + 0.01 * k);
    cairo_line_to(cr, cx - ra, ya);
    cairo_arc(cr, cx, ya, ra, pi, 2 * pi);
    cairo_line_to(cr, cx + ra, y + 0.01 * k);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void cle(cairo_t* cr, double cx, double cy, double taille)
{
    const double k = taille * 1.3;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rad(45));
    // Le long de l'axe : anneau à gauche, tige et dents vers la droite.
    const double rAnneau = 0.21 * k;
    const double xa = -0.26 * k;
    // Even-odd filling leaves the inner circle empty, making the hole in the ring.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_new_path(cr);
    cairo_arc(cr, xa, 0, rAnneau, 0, 2 * pi);
    cairo_close_path(cr);
    // Drops the current point, otherwise a line would join the outer circle to the hole.
    cairo_new_sub_path(cr);
    cairo_arc(cr, xa - 0.06 * k, 0, 0.065 * k, 0, 2 * pi);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const double e = 0.1 * k;  // épaisseur de la tige
    cairo_new_path(cr);
    // The shaft starts at -0.092 k, inside the ring, whose right edge is at -0.05 k, so the two
    // shapes overlap.
    cairo_rectangle(cr, xa + rAnneau * 0.8, -e / 2, 0.52 * k, e);
    cairo_fill(cr);
    // Dents.
    cairo_rectangle(cr, 0.2 * k, e / 2 - 0.01 * k, 0.08 * k, 0.13 * k);
    cairo_rectangle(cr, 0.34 * k, e / 2 - 0.01 * k, 0.08 * k, 0.09 * k);
    cairo_fill(cr);
    cairo_restore(cr);
}

void fleche(cairo_t* cr, double cx, double cy, double taille)
{
    const double k = taille * 1.1;
    cairo_save(cr);
    Trait trait(cr, 0.15 * k);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - 0.37 * k, cy);
    cairo_line_to(cr, cx + 0.36 * k, cy);
    // A second subpath in the same stroke: the head gets a round join at its tip, and its overlap
    // with the shaft is painted once.
    cairo_move_to(cr, cx + 0.04 * k, cy - 0.33 * k);
    cairo_line_to(cr, cx + 0.37 * k, cy);
    cairo_line_to(cr, cx + 0.04 * k, cy + 0.33 * k);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace Glyphes
