#include "Carte/Flou.h"
#include "Carte/FlouEcran.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
constexpr int largeur = 360, hauteur = 224;  // points de l'écran

// Un écran de `echelle` pixels par point (RGB24, comme la racine du serveur) : des bords vifs,
// des rayures fines, un dégradé et des aplats, tout ce qu'un flou doit fondre.
cairo_surface_t* ecranDEssai(int echelle)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, largeur * echelle, hauteur * echelle);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, echelle, echelle);
    cairo_pattern_t* degrade = cairo_pattern_create_linear(0, 0, largeur, hauteur);
    cairo_pattern_add_color_stop_rgb(degrade, 0, 0.9, 0.2, 0.1);
    cairo_pattern_add_color_stop_rgb(degrade, 1, 0.1, 0.3, 0.9);
    cairo_set_source(cr, degrade);
    cairo_paint(cr);
    cairo_pattern_destroy(degrade);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (int x = 40; x < 160; x += 6) cairo_rectangle(cr, x, 30, 2, 120);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.05, 0.6, 0.2);
    cairo_rectangle(cr, 200, 60, 90, 70);
    cairo_fill(cr);
    // Un cadre clair au bord de l'écran : le flou ne doit ni l'éteindre ni le laisser fuir.
    cairo_set_source_rgb(cr, 1, 0.95, 0.6);
    cairo_set_line_width(cr, 6);
    cairo_rectangle(cr, 0, 0, largeur, hauteur);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

cairo_surface_t* cible(int echelle)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, largeur * echelle, hauteur * echelle);
    cairo_surface_set_device_scale(s, echelle, echelle);
    return s;
}

// Le voile fait à l'ancienne : l'écran net gardé, réduit au quart avec une bordure répétée,
// flouté, la bordure retirée, puis étiré en répétant ses bords.
cairo_surface_t* voileAncien(cairo_surface_t* ecran, int echelle)
{
    const TailleQuart q = tailleQuart(largeur, hauteur);
    const int b = 12;
    cairo_surface_set_device_scale(ecran, echelle, echelle);
    cairo_surface_t* reduite = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, q.l + 2 * b, q.h + 2 * b);
    cairo_t* cr = cairo_create(reduite);
    cairo_translate(cr, b, b);
    cairo_scale(cr, 0.25, 0.25);
    cairo_set_source_surface(cr, ecran, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_identity_matrix(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_set_device_scale(ecran, 1, 1);
    flouter(reduite, 14.0 / 4);
    cairo_surface_t* floue = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, q.l, q.h);
    cr = cairo_create(floue);
    cairo_set_source_surface(cr, reduite, -b, -b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(reduite);

    cairo_surface_t* voile = cible(echelle);
    cr = cairo_create(voile);
    cairo_scale(cr, static_cast<double>(largeur) / q.l, static_cast<double>(hauteur) / q.h);
    cairo_set_source_surface(cr, floue, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(floue);
    cairo_surface_flush(voile);
    return voile;
}

// Le voile fait comme aujourd'hui : le quart seul (réduit comme par le serveur), flouté avec
// son prolongement, posé sans répétition.
cairo_surface_t* voileNouveau(cairo_surface_t* ecran, int echelle)
{
    const TailleQuart q = tailleQuart(largeur, hauteur);
    cairo_surface_t* quart = cairo_image_surface_create(CAIRO_FORMAT_RGB24, q.l, q.h);
    cairo_t* cr = cairo_create(quart);
    peindreReduit(cr, ecran, 0, 0, echelle);
    cairo_destroy(cr);
    cairo_surface_t* floue = flouterQuart(quart);
    cairo_surface_destroy(quart);
    if (!floue) return nullptr;
    EXPECT_EQ(cairo_image_surface_get_width(floue), q.l + 2);
    EXPECT_EQ(cairo_image_surface_get_height(floue), q.h + 2);
    cairo_surface_t* voile = cible(echelle);
    cr = cairo_create(voile);
    poserFlou(cr, floue, q, largeur, hauteur);
    cairo_destroy(cr);
    cairo_surface_destroy(floue);
    cairo_surface_flush(voile);
    return voile;
}

struct Ecart {
    int maximum = 0;
    double moyen = 0;
    int alphaMin = 255;
};

Ecart ecart(cairo_surface_t* a, cairo_surface_t* b)
{
    Ecart e;
    const int l = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    const int pas = cairo_image_surface_get_stride(a);
    const uint8_t* pa = cairo_image_surface_get_data(a);
    const uint8_t* pb = cairo_image_surface_get_data(b);
    long somme = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l * 4; ++x) {
            const int d = std::abs(pa[y * pas + x] - pb[y * pas + x]);
            e.maximum = std::max(e.maximum, d);
            somme += d;
            if (x % 4 == 3) e.alphaMin = std::min<int>(e.alphaMin, pb[y * pas + x]);
        }
    e.moyen = static_cast<double>(somme) / (static_cast<double>(l) * h * 4);
    return e;
}
}  // namespace

// Le voile fait du quart seul est celui qu'on faisait de l'écran net entier, à l'échelle 1 et 2 :
// même flou, mêmes bords, opaque jusqu'au dernier pixel.
TEST(FlouEcran, CommeLAncienVoileSansLEcranNet)
{
    for (int echelle : {1, 2}) {
        SCOPED_TRACE(echelle);
        cairo_surface_t* ecran = ecranDEssai(echelle);
        cairo_surface_t* ancien = voileAncien(ecran, echelle);
        cairo_surface_t* nouveau = voileNouveau(ecran, echelle);
        ASSERT_NE(nouveau, nullptr);
        const Ecart e = ecart(ancien, nouveau);
        EXPECT_EQ(e.alphaMin, 255) << "le voile laisse passer l'écran quelque part";
        EXPECT_LE(e.maximum, 12);
        EXPECT_LE(e.moyen, 0.25);
        cairo_surface_destroy(nouveau);
        cairo_surface_destroy(ancien);
        cairo_surface_destroy(ecran);
    }
}

// Les bords prolongés : un écran uni donne un voile uni jusqu'aux coins (pas de bord plus clair,
// rien de transparent), quelle que soit sa taille, jusqu'à un quart d'un pixel.
TEST(FlouEcran, BordsProlongesSurUnEcranUni)
{
    for (auto [l, h] : {std::pair{7, 5}, std::pair{1, 1}, std::pair{1442, 901}}) {
        SCOPED_TRACE(l);
        const TailleQuart q = tailleQuart(l, h);
        EXPECT_EQ(q.l, std::max(1, l / 4));
        EXPECT_EQ(q.h, std::max(1, h / 4));
        cairo_surface_t* quart = cairo_image_surface_create(CAIRO_FORMAT_RGB24, q.l, q.h);
        cairo_t* cr = cairo_create(quart);
        cairo_set_source_rgb(cr, 0.8, 0.4, 0.2);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_t* floue = flouterQuart(quart);
        ASSERT_NE(floue, nullptr);
        cairo_surface_t* voile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l, h);
        cr = cairo_create(voile);
        poserFlou(cr, floue, q, l, h);
        cairo_destroy(cr);
        cairo_surface_flush(voile);
        const uint8_t* p = cairo_image_surface_get_data(voile);
        const int pas = cairo_image_surface_get_stride(voile);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < l; ++x) {
                uint32_t v;
                std::memcpy(&v, p + y * pas + x * 4, 4);
                ASSERT_EQ(v >> 24, 255u) << x << "," << y;
                ASSERT_LE(std::abs(static_cast<int>((v >> 16) & 255) - 204), 1) << x << "," << y;
                ASSERT_LE(std::abs(static_cast<int>(v & 255) - 51), 1) << x << "," << y;
            }
        cairo_surface_destroy(voile);
        cairo_surface_destroy(floue);
        cairo_surface_destroy(quart);
    }
}
