#include "Carte/Dessin.h"

#include "Carte/Calque.h"
#include "Carte/Flou.h"
#include "Carte/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

void rectangleContinu(cairo_t* cr, const Rect& r, double rayon)
{
    // Chaque coin : trois cubiques qui occupent 1,5287 rayon le long de chaque bord.
    constexpr double etendue = 1.52866483;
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

void capsule(cairo_t* cr, const Rect& r)
{
    const double k = std::min(r.l, r.h) / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.l - k, r.y + k, k, -std::numbers::pi / 2, 0);
    cairo_arc(cr, r.x + r.l - k, r.y + r.h - k, k, 0, std::numbers::pi / 2);
    cairo_arc(cr, r.x + k, r.y + r.h - k, k, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, r.x + k, r.y + k, k, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

void cercle(cairo_t* cr, double cx, double cy, double rayon)
{
    cairo_new_sub_path(cr);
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
    cairo_pattern_destroy(motif);
}

namespace {
// Un calque hors écran, dans le repère de l'appareil, à résolution réduite : la forme y est
// peinte avec la transformation courante, floutée, retouchée par `teindre` s'il y en a un (il
// rend l'image à composer), puis composée par `composer`.
void calque(cairo_t* cr, const Rect& boite, double sigma, cairo_format_t format,
            const std::function<void(cairo_t*)>& forme,
            const std::function<void(cairo_pattern_t*)>& composer, double dx, double dy,
            const std::function<cairo_surface_t*(cairo_surface_t*, const cairo_matrix_t&)>& teindre = nullptr)
{
    const double marge = 3 * sigma + 1;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double xs[4] = {boite.x - marge, boite.x + boite.l + marge, boite.x - marge, boite.x + boite.l + marge};
    double ys[4] = {boite.y - marge, boite.y - marge, boite.y + boite.h + marge, boite.y + boite.h + marge};
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        x0 = std::min(x0, xs[i]);
        y0 = std::min(y0, ys[i]);
        x1 = std::max(x1, xs[i]);
        y1 = std::max(y1, ys[i]);
    }
    x0 = std::floor(x0);
    y0 = std::floor(y0);
    // Un pixel par point suffit : ce qui est flou n'a pas de détail.
    const double echelleAppareil = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    const double f = echelleAppareil > 1.5 ? 1 / echelleAppareil : 1.0;
    const int l = static_cast<int>(std::ceil((x1 - x0) * f)) + 1;
    const int h = static_cast<int>(std::ceil((y1 - y0) * f)) + 1;
    if (l <= 1 || h <= 1 || l > 4096 || h > 4096) return;

    cairo_surface_t* surface = cairo_image_surface_create(format, l, h);
    cairo_t* c = cairo_create(surface);
    cairo_matrix_t vers;
    cairo_matrix_init_scale(&vers, f, f);
    cairo_matrix_translate(&vers, -x0, -y0);
    cairo_matrix_t total;
    cairo_matrix_multiply(&total, &m, &vers);
    cairo_set_matrix(c, &total);
    forme(c);
    cairo_destroy(c);
    flouter(surface, sigma * echelleAppareil * f);
    if (teindre) {
        cairo_surface_t* teinte = teindre(surface, total);
        cairo_surface_destroy(surface);
        surface = teinte;
        if (!surface) return;
    }

    double ddx = dx, ddy = dy;
    cairo_user_to_device_distance(cr, &ddx, &ddy);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, x0 + ddx, y0 + ddy);
    cairo_scale(cr, 1 / f, 1 / f);
    cairo_pattern_t* motif = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_filter(motif, CAIRO_FILTER_BILINEAR);
    composer(motif);
    cairo_pattern_destroy(motif);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}
}  // namespace

namespace {
// La teinte de chaque colonne d'une image de `l` pixels dont `versImage` donne le repère, par
// Cairo comme pour un remplissage, à `opacite` ; puis chaque pixel de `sortie` = teinte de sa
// colonne × alpha de `alpha` (arrondi comme la composition de pixman).
bool teindre(const cairo_matrix_t& versImage, cairo_pattern_t* teinte, double opacite, cairo_surface_t* alpha,
             cairo_surface_t* sortie)
{
    const int l = cairo_image_surface_get_width(alpha), h = cairo_image_surface_get_height(alpha);
    cairo_surface_t* ligne = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l, 1);
    if (cairo_surface_status(ligne) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(ligne);
        return false;
    }
    cairo_t* c = cairo_create(ligne);
    cairo_set_matrix(c, &versImage);
    cairo_set_source(c, teinte);
    cairo_paint_with_alpha(c, opacite);
    cairo_destroy(c);
    cairo_surface_flush(ligne);
    cairo_surface_flush(alpha);
    cairo_surface_flush(sortie);
    const auto* couleurs = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ligne));
    const unsigned char* a0 = cairo_image_surface_get_data(alpha);
    const int pasAlpha = cairo_image_surface_get_stride(alpha);
    unsigned char* donnees = cairo_image_surface_get_data(sortie);
    const int pas = cairo_image_surface_get_stride(sortie);
    for (int y = 0; y < h; ++y)
        teindreLigne(couleurs, a0 + static_cast<ptrdiff_t>(y) * pasAlpha,
                     reinterpret_cast<uint32_t*>(donnees + static_cast<ptrdiff_t>(y) * pas), l);
    cairo_surface_mark_dirty(sortie);
    cairo_surface_destroy(ligne);
    return true;
}
}  // namespace

void traitTeint(cairo_t* cr, const Rect& boite, cairo_pattern_t* teinte, double opacite, Tampon& couverture, Tampon& image)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const auto pixels = pixelsDe(cr, boite);
    cairo_surface_t* a = pixels && m.xy == 0 && m.yx == 0 ? couverture.pret(CAIRO_FORMAT_A8, pixels->l, pixels->h, true) : nullptr;
    cairo_surface_t* sortie = a ? image.pret(CAIRO_FORMAT_ARGB32, pixels->l, pixels->h, false) : nullptr;
    if (!sortie) {
        cairo_save(cr);
        cairo_set_source(cr, teinte);
        if (opacite < 1) {
            cairo_push_group(cr);
            cairo_stroke(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacite);
        } else {
            cairo_stroke(cr);
        }
        cairo_restore(cr);
        cairo_new_path(cr);
        return;
    }
    cairo_matrix_t versImage = m;
    versImage.x0 -= pixels->x;
    versImage.y0 -= pixels->y;
    cairo_t* c = cairo_create(a);
    cairo_set_matrix(c, &versImage);
    cairo_path_t* chemin = cairo_copy_path(cr);
    cairo_append_path(c, chemin);
    cairo_path_destroy(chemin);
    cairo_set_line_width(c, cairo_get_line_width(cr));
    cairo_set_line_cap(c, cairo_get_line_cap(cr));
    cairo_set_line_join(c, cairo_get_line_join(cr));
    cairo_set_miter_limit(c, cairo_get_miter_limit(cr));
    cairo_set_tolerance(c, cairo_get_tolerance(cr));
    cairo_set_antialias(c, cairo_get_antialias(cr));
    cairo_stroke(c);
    cairo_destroy(c);
    cairo_new_path(cr);
    if (!teindre(versImage, teinte, opacite, a, sortie)) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, sortie, pixels->x, pixels->y);
    cairo_paint(cr);
    cairo_restore(cr);
}

void lueurTeinte(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, cairo_pattern_t* teinte,
                 double rayon, double opacite)
{
    if (opacite <= 0.001) return;
    auto teinter = [&](cairo_surface_t* flou, const cairo_matrix_t& versCalque) -> cairo_surface_t* {
        cairo_surface_t* sortie = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(flou),
                                                             cairo_image_surface_get_height(flou));
        if (cairo_surface_status(sortie) != CAIRO_STATUS_SUCCESS || !teindre(versCalque, teinte, opacite, flou, sortie)) {
            cairo_surface_destroy(sortie);
            return nullptr;
        }
        return sortie;
    };
    calque(cr, boite, rayon / 2, CAIRO_FORMAT_A8, forme, [&](cairo_pattern_t* motif) {
        cairo_set_source(cr, motif);
        cairo_paint(cr);
    }, 0, 0, teinter);
}

void ombre(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, Couleur couleur,
           double opacite, double rayon, double dx, double dy)
{
    if (opacite <= 0.001) return;
    calque(cr, boite, rayon / 2, CAIRO_FORMAT_A8, forme, [&](cairo_pattern_t* motif) {
        source(cr, couleur, opacite);
        cairo_mask(cr, motif);
    }, dx, dy);
}

void calqueFlou(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& dessin, double rayon,
                double opacite)
{
    if (opacite <= 0.001) return;
    calque(cr, boite, rayon / 2, CAIRO_FORMAT_ARGB32, dessin, [&](cairo_pattern_t* motif) {
        cairo_set_source(cr, motif);
        cairo_paint_with_alpha(cr, opacite);
    }, 0, 0);
}

void avecOmbre(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, Couleur couleur,
               double opacite, double rayon, double dx, double dy)
{
    ombre(cr, boite, forme, couleur, opacite, rayon, dx, dy);
    cairo_save(cr);
    forme(cr);
    cairo_restore(cr);
}

void disqueFlou(cairo_t* cr, double cx, double cy, double rayon, double sigma, Couleur c, double opacite)
{
    const auto& profil = profilDisqueFlou(rayon, sigma);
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
    if (opacite <= 0.001) return;
    if (opacite >= 0.999) {
        dessin();
        return;
    }
    cairo_push_group(cr);
    dessin();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacite);
}

void avecOpacite(cairo_t* cr, double opacite, const Rect& boite, const std::function<void()>& dessin)
{
    if (opacite <= 0.001) return;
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
    if (!(x1 - x0 < 4096 && y1 - y0 < 4096) || !(std::fabs(x0) < 1e6 && std::fabs(y0) < 1e6)) return std::nullopt;
    Pixels p;
    p.x = static_cast<int>(std::floor(x0)) - 1;
    p.y = static_cast<int>(std::floor(y0)) - 1;
    p.l = static_cast<int>(std::ceil(x1)) + 1 - p.x;
    p.h = static_cast<int>(std::ceil(y1)) + 1 - p.y;
    if (p.l <= 0 || p.h <= 0) return std::nullopt;
    return p;
}

void echelleAutour(cairo_t* cr, double cx, double cy, double facteur)
{
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, facteur, facteur);
    cairo_translate(cr, -cx, -cy);
}
