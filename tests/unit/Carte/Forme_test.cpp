#include "Carte/Dessin.h"
#include "Carte/Forme.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Le masque dessiné, la région calculée, puis chaque pixel vérifié contre son alpha.
void verifier(int l, int h, const std::function<void(cairo_t*)>& dessin, int rectanglesMax)
{
    cairo_surface_t* masque = cairo_image_surface_create(CAIRO_FORMAT_A8, l, h);
    cairo_t* cr = cairo_create(masque);
    dessin(cr);
    cairo_destroy(cr);
    cairo_region_t* region = regionCouverte(masque);
    const unsigned char* donnees = cairo_image_surface_get_data(masque);
    const int pas = cairo_image_surface_get_stride(masque);
    int ecarts = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x)
            if ((donnees[y * pas + x] >= 128) != static_cast<bool>(cairo_region_contains_point(region, x, y))) ++ecarts;
    EXPECT_EQ(ecarts, 0);
    EXPECT_LE(cairo_region_num_rectangles(region), rectanglesMax);
    cairo_region_destroy(region);
    cairo_surface_destroy(masque);
}

TEST(Forme, FaceArrondieDeLaCarteEnPeuDeRectangles)
{
    // La face de la carte : coins de 32 points dans une marge de 20 ; le milieu d'un bloc.
    verifier(440, 600, [](cairo_t* cr) {
        rectangleArrondi(cr, {20, 20, 400, 560}, 32);
        cairo_fill(cr);
    }, 2 * 32 + 1);
}

TEST(Forme, MasquesVidePleinTroueEtDemiCouvert)
{
    struct Cas {
        const char* nom;
        std::function<void(cairo_t*)> dessin;
        int rectanglesMax;
    };
    const Cas cas[] = {
        {"vide", [](cairo_t*) {}, 0},
        {"plein", [](cairo_t* cr) { cairo_paint(cr); }, 1},
        // Deux segments par ligne au milieu : un anneau carré.
        {"troue",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 5, 5, 30, 30);
             cairo_rectangle(cr, 25, 15, -10, 10);  // sens inverse : un trou
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
             cairo_fill(cr);
         },
         4},
        // Alpha 127 : hors de la région ; 128 : dedans.
        {"demi couvert",
         [](cairo_t* cr) {
             cairo_set_source_rgba(cr, 0, 0, 0, 127.0 / 255);
             cairo_rectangle(cr, 0, 0, 20, 40);
             cairo_fill(cr);
             cairo_set_source_rgba(cr, 0, 0, 0, 128.0 / 255);
             cairo_rectangle(cr, 20, 0, 20, 40);
             cairo_fill(cr);
         },
         1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        verifier(40, 40, c.dessin, c.rectanglesMax);
    }
}

}  // namespace
