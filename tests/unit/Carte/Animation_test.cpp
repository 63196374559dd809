/*
 * Samples the animation maths at chosen instants and compares the results with known values. Times
 * are passed in as plain numbers, so no clock or loop runs. The shake, curves, spring and
 * repetition are checked alone first, then through Anime, which carries a value from one target to
 * the next.
 */
#include "Carte/Animation.h"
#include "Carte/Secousse.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Secousse, DecalageAuxPhasesRemarquables)
{
    struct Cas {
        double avance, dx;
    };
    // 3.125 must give the same offset as 0.125: whole turns don't count, so an avance that grows
    // by one per shake replays the same movement.
    for (const Cas c : {Cas{0.125, 9}, Cas{0.375, -9}, Cas{0.5, 0}, Cas{1.0, 0}, Cas{0, 0}, Cas{3.125, 9}}) {
        SCOPED_TRACE(c.avance);
        EXPECT_NEAR(Secousse{c.avance}.decalage(), c.dx, 1e-9);
    }
}

TEST(Courbes, BoutsEtMilieux)
{
    struct Cas {
        Courbe courbe;
        double x, y;
    };
    // Valeurs de référence des courbes de Bézier (0,42 0 1 1), (0 0 0,58 1), (0,42 0 0,58 1).
    const Cas cas[] = {
        {Courbe::lineaire, 0.25, 0.25}, {Courbe::entree, 0.5, 0.3153}, {Courbe::sortie, 0.5, 0.6847},
        {Courbe::entreeSortie, 0.5, 0.5}, {Courbe::entreeSortie, 0.25, 0.1291}, {Courbe::entree, 0, 0},
        {Courbe::sortie, 1, 1},           {Courbe::entree, -1, 0},            {Courbe::sortie, 2, 1},
    };
    // The last two cases lie outside [0, 1]: x = -1 must give 0 and x = 2 must give 1.
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.courbe) << " " << c.x);
        EXPECT_NEAR(appliquer(c.courbe, c.x), c.y, 2e-3);
    }
}

TEST(Courbes, Croissantes)
{
    for (Courbe c : {Courbe::lineaire, Courbe::entree, Courbe::sortie, Courbe::entreeSortie}) {
        double avant = 0;
        for (int i = 1; i <= 200; ++i) {
            const double y = appliquer(c, i / 200.0);
            EXPECT_GE(y, avant - 1e-9);
            avant = y;
        }
    }
}

TEST(Ressort, DepasseUnPeuPuisSeRepose)
{
    const Ressort r{0.45, 0.78};
    double maximum = 0;
    for (double t = 0; t < 1.5; t += 0.001) maximum = std::max(maximum, r.valeur(t));
    // Dépassement d'un ressort sous-amorti : exp(-ζπ / √(1 - ζ²)) ≈ 2 %.
    EXPECT_NEAR(maximum, 1 + std::exp(-0.78 * M_PI / std::sqrt(1 - 0.78 * 0.78)), 1e-3);
    EXPECT_EQ(r.valeur(0), 0);
    EXPECT_NEAR(r.valeur(r.duree()), 1, 1e-3);
    EXPECT_GT(r.duree(), 0.3);
    EXPECT_LT(r.duree(), 1.5);
    // Past duree() the progression must be exactly 1, whereas valeur() is only within 1e-3 of it
    // there.
    EXPECT_EQ(Animation::aressort(0.45, 0.78).progression(r.duree() + 0.01), 1);
}

TEST(Repetition, SansEtAvecRetour)
{
    // The last field is the start time: at 3.5, (3.5 - 1) / 2 = 1.25 cycles, hence phase 0.25.
    const Repetition aller{Animation::avec(Courbe::lineaire, 2), false, 1};
    EXPECT_EQ(aller.phase(0.5), 0);       // avant le départ
    EXPECT_NEAR(aller.phase(2), 0.5, 1e-9);
    EXPECT_NEAR(aller.phase(3.5), 0.25, 1e-9);  // chaque cycle repart de 0
    const Repetition retour{Animation::avec(Courbe::lineaire, 2), true, 0};
    EXPECT_NEAR(retour.phase(1), 0.5, 1e-9);
    EXPECT_NEAR(retour.phase(3), 0.5, 1e-9);
    // 3.5 / 2 = 1.75 cycles, read backwards as 1 - 0.75; at 4.5 the third cycle runs forward
    // again.
    EXPECT_NEAR(retour.phase(3.5), 0.25, 1e-9);  // le second cycle revient
    EXPECT_NEAR(retour.phase(4.5), 0.25, 1e-9);
}

TEST(Anime, VaALaCibleEtRepartDeLaValeurMontree)
{
    Anime a(0);
    a.viser(1, 10, Animation::avec(Courbe::lineaire, 1));
    EXPECT_NEAR(a.valeur(10.5), 0.5, 1e-9);
    EXPECT_TRUE(a.enCours(10.5));
    // Interrompue à mi-course : la nouvelle animation part de 0,5, sans saut.
    a.viser(0, 10.5, Animation::avec(Courbe::lineaire, 1));
    EXPECT_NEAR(a.valeur(10.5), 0.5, 1e-9);
    // Halfway from 0.5 to 0; a restart from the old target 1 would give 0.5 here.
    EXPECT_NEAR(a.valeur(11), 0.25, 1e-9);
    EXPECT_EQ(a.valeur(12), 0);
    EXPECT_FALSE(a.enCours(12));
    // Without an animation the new target applies at once.
    a.viser(3, 12, std::nullopt);
    EXPECT_EQ(a.valeur(12), 3);
}

TEST(Anime, SecousseDeQuatreCentCinquanteMillisecondes)
{
    // Une secousse : avance animée linéairement de n à n + 1 ; la vue revient au repos.
    Anime avance(2);
    avance.viser(3, 0, Animation::avec(Courbe::lineaire, Secousse::dureeUne));
    // An eighth of the way, avance is 2.125, the first peak. The literal 0.45 also pins dureeUne.
    EXPECT_NEAR(Secousse{avance.valeur(0.45 / 8)}.decalage(), 9, 1e-9);
    EXPECT_NEAR(Secousse{avance.valeur(0.45 * 3 / 8)}.decalage(), -9, 1e-9);
    EXPECT_NEAR(Secousse{avance.valeur(0.45)}.decalage(), 0, 1e-9);
}
