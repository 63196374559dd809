#include "Carte/Fond.h"
#include "Carte/FluxDirect.h"
#include "Carte/FluxOuverture.h"
#include "Carte/Calque.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

TEST(FluxOuverture, LesVaguesFinissentSurLaLigneDeBase)
{
    const double h = FluxOuverture::hauteur;
    for (const Ruban& r : FluxOuverture::rubans()) {
        for (double t : {0.0, 0.9, 17.3, 7.9e8}) {
            EXPECT_NEAR(FluxOuverture::ordonnee(r, 0, t, h), 0.42 * h, 1e-9);
            EXPECT_NEAR(FluxOuverture::ordonnee(r, 1, t, h), 0.42 * h, 1e-9);
        }
        // Au milieu, la vague s'écarte de la ligne de base d'au plus son amplitude.
        EXPECT_LE(std::fabs(FluxOuverture::ordonnee(r, 0.5, 0.9, h) - 0.42 * h), r.amplitude + 1e-9);
    }
}

TEST(FluxOuverture, LesTroisRubans)
{
    const auto& r = FluxOuverture::rubans();
    EXPECT_EQ(r[0].amplitude, 17);
    EXPECT_EQ(r[1].vitesse, -1.7);
    EXPECT_EQ(r[2].force, 0.38);
    EXPECT_EQ(r[2].epaisseur, 1.2);
}

TEST(FluxOuverture, GraduationsEtEtincelles)
{
    for (double t : {0.0, 0.9, 3.3}) {
        EXPECT_NEAR(FluxOuverture::graduation(0, t).opacite, 0, 1e-9);
        EXPECT_NEAR(FluxOuverture::graduation(40, t).opacite, 0, 1e-6);
    }
    // t = 0,9 : le reflet est en 0,405 ; la graduation 16 (u = 0,4) est allumée et allongée.
    const auto g = FluxOuverture::graduation(16, 0.9);
    EXPECT_TRUE(g.allumee);
    EXPECT_NEAR(g.longueur, 4 + 5 * (1 - 9 * 0.005), 1e-9);
    EXPECT_FALSE(FluxOuverture::graduation(35, 0.9).allumee);
    EXPECT_EQ(FluxOuverture::graduation(35, 0.9).longueur, 7);
    // Les étincelles sont à un quart de bande l'une de l'autre.
    EXPECT_NEAR(FluxOuverture::etincelle(1, 0.9, 76).u - FluxOuverture::etincelle(0, 0.9, 76).u, 0.25, 1e-9);
    EXPECT_NEAR(FluxOuverture::etincelle(0, 0.9, 76).u, 0.198, 1e-9);
}

TEST(Fond, HalosFiges)
{
    const auto h = Fond::halos(Fond(false).horloge(1234));
    EXPECT_NEAR(h[0].x, -140, 1e-9);
    EXPECT_NEAR(h[0].y, -204, 1e-9);
    EXPECT_NEAR(h[1].x, 200, 1e-9);
    EXPECT_NEAR(h[1].y, -120, 1e-9);
    EXPECT_NEAR(h[2].x, 30, 1e-9);
    EXPECT_NEAR(h[2].y, 272, 1e-9);
    EXPECT_EQ(FluxOuverture(false).horloge(1234), 0.9);
    EXPECT_EQ(FluxOuverture(true).horloge(1234), 1234);
}

namespace {
// La bande dessinée sur le fond sombre de la carte, à l'échelle donnée.
cairo_surface_t* bande(const FluxOuverture& flux, double echelle, double date, bool direct)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(360 * echelle),
                                                    static_cast<int>(136 * echelle));
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.03, 0.04, 0.05);
    cairo_paint(cr);
    cairo_scale(cr, echelle, echelle);
    const Rect cadre{30, 30, FluxOuverture::largeur, FluxOuverture::hauteur};
    if (direct) flux.dessiner(cr, cadre, date);
    else flux.dessinerParCairo(cr, cadre, date);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}
}  // namespace

// Composées directement, les vagues et les lueurs des étincelles donnent l'image que donnent
// les traits et les calques floutés de Cairo, à l'arrondi et au flou près (trois boîtes pour
// Cairo, la gaussienne ici) : aucun écart visible.
TEST(FluxOuverture, CompositionDirecteCommeCairo)
{
    const FluxOuverture flux(true);
    for (const double echelle : {1.0, 2.0, 0.95})
        for (const double date : {0.9, 8.2e8 + 3.7, 8.2e8 + 12.31}) {
            cairo_surface_t* a = bande(flux, echelle, date, true);
            cairo_surface_t* b = bande(flux, echelle, date, false);
            const int n = cairo_image_surface_get_stride(a) * cairo_image_surface_get_height(a);
            const unsigned char* x = cairo_image_surface_get_data(a);
            const unsigned char* y = cairo_image_surface_get_data(b);
            int ecart = 0;
            long somme = 0;
            for (int i = 0; i < n; ++i) {
                const int d = std::abs(x[i] - y[i]);
                ecart = std::max(ecart, d);
                somme += d;
            }
            // Mesuré : au plus 7 sur 255, 0,09 en moyenne par octet.
            EXPECT_LE(ecart, 10) << echelle << " " << date;
            EXPECT_LT(static_cast<double>(somme) / n, 0.2) << echelle << " " << date;
            cairo_surface_destroy(a);
            cairo_surface_destroy(b);
        }
}

// Le chemin direct ne sert que sous une échelle uniforme sans rotation.
TEST(FluxOuverture, CompositionDirecteSousEchelleUniformeSeulement)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 200);
    TravailFlux travail;
    Tampon image;
    const struct {
        double sx, sy, angle;
        bool direct;
    } cas[] = {{1, 1, 0, true}, {2, 2, 0, true}, {0.93, 0.93, 0, true}, {1, 2, 0, false}, {1, 1, 0.1, false}};
    for (const auto& c : cas) {
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, c.sx, c.sy);
        cairo_rotate(cr, c.angle);
        EXPECT_EQ(composerFluxDirect(cr, FluxOuverture::largeur, FluxOuverture::hauteur, 3.1, travail, image), c.direct)
            << c.sx << " " << c.sy << " " << c.angle;
        cairo_destroy(cr);
    }
    cairo_surface_destroy(s);
}
