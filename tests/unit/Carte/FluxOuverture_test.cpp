#include "Carte/Fond.h"
#include "Carte/FluxOuverture.h"

#include <gtest/gtest.h>

#include <cmath>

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
