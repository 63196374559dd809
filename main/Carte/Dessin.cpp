/*
 * Basic drawing helpers on a Cairo context: outlines, gradients, a blurred disc, group opacity and
 * the pixel box of a region. The outline functions only add to the current path, and the caller
 * fills or strokes it. The gradient functions return a pattern the caller must release, which
 * sourceMotif does while installing it. The pixel box bounds the group used for opacity, so that
 * it covers the region and not the whole clip.
 */
#include "Carte/Dessin.h"

#include "Carte/Flou.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void rectangleContinu(cairo_t* cr, const Rect& r, double rayon)
{
    // Chaque coin : trois cubiques qui occupent 1,5287 rayon le long de chaque bord.
    constexpr double etendue = 1.52866483;
    // Limits the radius so that two corners never overlap on a side. For 100 × 40 and a radius of
    // 30, k is 20 / 1.5287, about 13.08, and the corners meet in the middle of the short side.
    const double k = std::min(rayon, std::min(r.l, r.h) / 2 / etendue);
    struct Coin {
        double x, y, ux, uy, vx, vy;  // sommet, direction d'arrivée, direction de départ
    };
    const Coin coins[4] = {
        {r.x + r.l, r.y, 1, 0, 0, 1},
        {r.x + r.l, r.y + r.h, 0, 1, -1, 0},
        {r.x, r.y + r.h, -1, 0, 0, -1},
        {r.x, r.y, 0, -1, 1, 0},
    };
    cairo_new_sub_path(cr);
    for (int i = 0; i < 4; ++i) {
        const Coin& c = coins[i];
        // Places a point relative to the corner, in units of k: `recul` steps back along the
        // arriving edge, `avance` goes forward along the leaving one. The same coefficients thus
        // serve all four corners.
        auto p = [&](double recul, double avance, double& px, double& py) {
            px = c.x - c.ux * recul * k + c.vx * avance * k;
            py = c.y - c.uy * recul * k + c.vy * avance * k;
        };
        double ax, ay, bx, by, ex, ey;
        p(etendue, 0, ax, ay);
        if (i == 0) cairo_move_to(cr, ax, ay);
        else cairo_line_to(cr, ax, ay);
        p(1.08849323, 0, ax, ay);
        p(0.86840689, 0, bx, by);
        p(0.63149399, 0.07491100, ex, ey);
        cairo_curve_to(cr, ax, ay, bx, by, ex, ey);
        p(0.37282392, 0.16905899, ax, ay);
        p(0.16905899, 0.37282392, bx, by);
        p(0.07491100, 0.63149399, ex, ey);
        cairo_curve_to(cr, ax, ay, bx, by, ex, ey);
        p(0, 0.86840689, ax, ay);
        p(0, 1.08849323, bx, by);
        p(0, etendue, ex, ey);
        cairo_curve_to(cr, ax, ay, bx, by, ex, ey);
    }
    cairo_close_path(cr);
}

void rectangleArrondi(cairo_t* cr, const Rect& r, double k)
{
    // Starts a separate subpath; otherwise the first arc would be joined by a line to the current
    // point. `k` is used as given and should not exceed half the shorter side.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.l - k, r.y + k, k, -std::numbers::pi / 2, 0);
    cairo_arc(cr, r.x + r.l - k, r.y + r.h - k, k, 0, std::numbers::pi / 2);
    cairo_arc(cr, r.x + k, r.y + r.h - k, k, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, r.x + k, r.y + k, k, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

void capsule(cairo_t* cr, const Rect& r) { rectangleArrondi(cr, r, std::min(r.l, r.h) / 2); }

void cercle(cairo_t* cr, double cx, double cy, double rayon)
{
    cairo_new_sub_path(cr);
    // A negative radius, as an animation may produce, is brought back to zero.
    cairo_arc(cr, cx, cy, std::max(rayon, 0.0), 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
}

void source(cairo_t* cr, Couleur c, double opacite) { cairo_set_source_rgba(cr, c.r, c.g, c.b, opacite); }

cairo_pattern_t* degrade(double x0, double y0, double x1, double y1, std::initializer_list<Arret> arrets)
{
    cairo_pattern_t* motif = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (const Arret& a : arrets)
        cairo_pattern_add_color_stop_rgba(motif, a.position, a.couleur.r, a.couleur.g, a.couleur.b, a.opacite);
    return motif;
}

namespace {
cairo_pattern_t* espaces(double x0, double y0, double x1, double y1, std::initializer_list<Arret> arrets)
{
    cairo_pattern_t* motif = cairo_pattern_create_linear(x0, y0, x1, y1);
    const size_t n = arrets.size();
    size_t i = 0;
    for (const Arret& a : arrets) {
        // Spreads the stops evenly, whatever position they carry: three stops go to 0, 0.5 and 1.
        // A single stop goes to 0, which avoids dividing by zero.
        const double position = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0;
        cairo_pattern_add_color_stop_rgba(motif, position, a.couleur.r, a.couleur.g, a.couleur.b, a.opacite);
        ++i;
    }
    return motif;
}
}  // namespace

cairo_pattern_t* degradeVertical(const Rect& r, std::initializer_list<Arret> arrets)
{
    return espaces(r.x, r.y, r.x, r.y + r.h, arrets);
}

cairo_pattern_t* degradeHorizontal(const Rect& r, std::initializer_list<Arret> arrets)
{
    return espaces(r.x, r.y, r.x + r.l, r.y, arrets);
}

void sourceMotif(cairo_t* cr, cairo_pattern_t* motif)
{
    cairo_set_source(cr, motif);
    // The context holds its own reference, so the caller's can be dropped here. The pattern must
    // not be used or released again afterwards.
    cairo_pattern_destroy(motif);
}

void disqueFlou(cairo_t* cr, double cx, double cy, double rayon, double sigma, Couleur c, double opacite)
{
    const auto& profil = profilDisqueFlou(rayon, sigma);
    // The last distance in the profile sets the gradient's radius. Dividing by it brings the stops
    // into the 0 to 1 range Cairo expects, and the circle filled below stops at the same distance.
    const double fin = profil.back().distance;
    cairo_pattern_t* motif = cairo_pattern_create_radial(cx, cy, 0, cx, cy, fin);
    for (const PointProfil& p : profil)
        cairo_pattern_add_color_stop_rgba(motif, p.distance / fin, c.r, c.g, c.b, opacite * p.opacite);
    cairo_set_source(cr, motif);
    cercle(cr, cx, cy, fin);
    cairo_fill(cr);
    cairo_pattern_destroy(motif);
}

void avecOpacite(cairo_t* cr, double opacite, const std::function<void()>& dessin)
{
    if (opacite <= opaciteNulle) return;
    if (opacite >= 0.999) {
        dessin();
        return;
    }
    // The group is drawn opaque and faded once as a whole. With separate opacities, two
    // overlapping shapes at 0.5 would show a denser area where they cross.
    cairo_push_group(cr);
    dessin();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacite);
}

void avecOpacite(cairo_t* cr, double opacite, const Rect& boite, const std::function<void()>& dessin)
{
    if (opacite <= opaciteNulle) return;
    if (opacite >= 0.999) {
        dessin();
        return;
    }
    const auto pixels = pixelsDe(cr, boite);
    if (!pixels) {
        avecOpacite(cr, opacite, dessin);
        return;
    }
    // Une découpe alignée sur les pixels borne le groupe sans rien changer à ce qu'il contient.
    cairo_save(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The box is in device pixels, so it is clipped under the identity matrix. The caller's matrix
    // comes back before `dessin`, and the clip must precede the group, whose size follows it.
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, pixels->x, pixels->y, pixels->l, pixels->h);
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
    cairo_push_group(cr);
    dessin();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacite);
    cairo_restore(cr);
}

std::optional<Pixels> pixelsDe(cairo_t* cr, const Rect& boite)
{
    double xs[4] = {boite.x, boite.x + boite.l, boite.x, boite.x + boite.l};
    double ys[4] = {boite.y, boite.y, boite.y + boite.h, boite.y + boite.h};
    for (int i = 0; i < 4; ++i) cairo_user_to_device(cr, &xs[i], &ys[i]);
    const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    // Written as negated comparisons so that a NaN coordinate is refused too. The bounds also keep
    // the conversions to int below within range.
    if (!(x1 - x0 < 4096 && y1 - y0 < 4096) || !(std::fabs(x0) < 1e6 && std::fabs(y0) < 1e6)) return std::nullopt;
    Pixels p;
    // One pixel of margin on each side for antialiasing. From 110.25 to 130.5, the box starts at
    // 109 and is 131 + 1 - 109 = 23 pixels wide.
    p.x = static_cast<int>(std::floor(x0)) - 1;
    p.y = static_cast<int>(std::floor(y0)) - 1;
    p.l = static_cast<int>(std::ceil(x1)) + 1 - p.x;
    p.h = static_cast<int>(std::ceil(y1)) + 1 - p.y;
    if (p.l <= 0 || p.h <= 0) return std::nullopt;
    return p;
}

void echelleAutour(cairo_t* cr, double cx, double cy, double facteur)
{
    // Cairo applies these in reverse to each point: centre to the origin, scale, then back. With a
    // centre at 10 and a factor of 2, 12 goes to 14 and 10 stays put.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, facteur, facteur);
    cairo_translate(cr, -cx, -cy);
}
