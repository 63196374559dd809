#include "Carte/FlouEcran.h"

#include "Carte/Flou.h"

#include <algorithm>

namespace {
// Le flou se calcule sur l'écran réduit au quart : quelques millisecondes hors du fil principal.
constexpr int reduction = 4;
constexpr double sigmaPoints = 14;
constexpr int bordureFlou = 12;  // plus de trois écarts types, en pixels de la copie réduite
}  // namespace

TailleQuart tailleQuart(int largeurPoints, int hauteurPoints)
{
    return {std::max(1, largeurPoints / reduction), std::max(1, hauteurPoints / reduction)};
}

void peindreReduit(cairo_t* cr, cairo_surface_t* ecran, double x, double y, int echelle)
{
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_scale(cr, 1.0 / (reduction * echelle), 1.0 / (reduction * echelle));
    cairo_set_source_surface(cr, ecran, -x * echelle, -y * echelle);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

cairo_surface_t* flouterQuart(cairo_surface_t* quart)
{
    const int l = cairo_image_surface_get_width(quart), h = cairo_image_surface_get_height(quart);
    const int b = bordureFlou;
    cairo_surface_t* bordee = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l + 2 * b, h + 2 * b);
    if (cairo_surface_status(bordee) != CAIRO_STATUS_SUCCESS || l <= 0 || h <= 0) {
        cairo_surface_destroy(bordee);
        return nullptr;
    }
    // La bordure répète les pixels du bord.
    cairo_t* cr = cairo_create(bordee);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, quart, b, b);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    flouter(bordee, sigmaPoints / reduction);

    cairo_surface_t* floue = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l + 2, h + 2);
    cr = cairo_create(floue);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, bordee, 1 - b, 1 - b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(bordee);
    if (cairo_surface_status(floue) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(floue);
        return nullptr;
    }
    cairo_surface_flush(floue);
    return floue;
}

void poserFlou(cairo_t* cr, cairo_surface_t* floue, TailleQuart quart, double l, double h)
{
    cairo_save(cr);
    cairo_scale(cr, l / quart.l, h / quart.h);
    // Chaque pixel du rectangle lit au plus un demi-pixel du quart hors de lui : dans le
    // prolongement gardé.
    cairo_set_source_surface(cr, floue, -1, -1);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}
