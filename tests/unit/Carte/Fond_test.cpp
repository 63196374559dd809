#include "Carte/Dessin.h"
#include "Carte/Fond.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
// Le disque flou d'un halo dans une image carrée de `cote` pixels, centré, à `resolution`
// pixels par point ; entier, ou un quart recopié en miroir.
cairo_surface_t* disque(int cote, double resolution, const Halo& halo, bool quart)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cote, cote);
    cairo_t* cr = cairo_create(image);
    cairo_translate(cr, cote / 2.0, cote / 2.0);
    cairo_scale(cr, resolution, resolution);
    if (quart) decouperQuart(cr);
    disqueFlou(cr, 0, 0, halo.diametre / 2, Fond::rayonFlou / 2, halo.couleur, halo.opacite);
    cairo_destroy(cr);
    if (quart) completerQuarts(image);
    cairo_surface_flush(image);
    return image;
}
}  // namespace

// Le quart recopié en miroir donne exactement l'image entière, pour chaque halo du fond, à la
// résolution du fond (côté pair) comme pour un côté impair.
TEST(Fond, HaloDessineParQuartEgalImageEntiere)
{
    for (const Halo& halo : Fond::halos(0)) {
        const double demi = halo.diametre / 2 + 3 * Fond::rayonFlou / 2;
        const int pair = static_cast<int>(std::ceil(2 * demi * 0.5)) + 2;
        for (int cote : {pair, pair + 1}) {
            cairo_surface_t* entier = disque(cote, 0.5, halo, false);
            cairo_surface_t* quart = disque(cote, 0.5, halo, true);
            const size_t octets = static_cast<size_t>(cairo_image_surface_get_stride(entier)) * static_cast<size_t>(cote);
            EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(entier), cairo_image_surface_get_data(quart), octets), 0)
                << "diamètre " << halo.diametre << ", côté " << cote;
            // Le centre est bien coloré : l'essai compare des disques, pas deux images vides.
            const auto* centre = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(quart)
                                                                   + (cote / 2) * cairo_image_surface_get_stride(quart));
            EXPECT_GT(centre[cote / 2] >> 24, 40u);
            cairo_surface_destroy(entier);
            cairo_surface_destroy(quart);
        }
    }
}

// Ailleurs qu'une image ARGB32 ou RGB24, rien n'est découpé ni recopié.
TEST(Fond, QuartsSansImageNiFormatAttendu)
{
    cairo_surface_t* enregistrement = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(enregistrement);
    decouperQuart(cr);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    EXPECT_GT(x1 - x0, 1e6);  // pas de découpe
    cairo_destroy(cr);
    cairo_surface_destroy(enregistrement);

    cairo_surface_t* masque = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
    cairo_surface_flush(masque);
    cairo_image_surface_get_data(masque)[0] = 200;
    cairo_surface_mark_dirty(masque);
    completerQuarts(masque);
    EXPECT_EQ(cairo_image_surface_get_data(masque)[7], 0);
    cairo_surface_destroy(masque);
}
