#include "Banc.h"
#include "Carte/Orbe.h"
#include "Carte/Pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
ModeleCarte releve(Etat etat, bool apercu = false)
{
    ModeleCarte m;
    m.etat = std::move(etat);
    m.apercu = apercu;
    return m;
}

// Les étapes d'une orbe : l'état relevé à chaque instant.
struct Pas {
    double t;
    Etat etat;
};

std::unique_ptr<Orbe> orbeApres(const std::vector<Pas>& pas)
{
    auto orbe = std::make_unique<Orbe>(releve(pas.front().etat), pas.front().t);
    for (size_t i = 1; i < pas.size(); ++i) orbe->suivre(releve(pas[i].etat), pas[i].t);
    return orbe;
}

// Diamètre d'une onde lancée il y a `ecoule` secondes (retard compris), hors aperçu.
double diametreApres(double ecoule)
{
    if (ecoule <= 0) return 136;
    return 136 * (1 + 0.62 * appliquer(Courbe::sortie, std::fmod(ecoule, Onde::duree) / Onde::duree));
}
}  // namespace

// Chaque onde compte sa phase depuis son apparition : l'onde du succès part de l'anneau (136
// points, opacité 0,55) au succès, celles de l'attente repartent après un échec, la seconde
// 1,3 s derrière la première.
TEST(Orbe, OndesDepuisLeurApparition)
{
    struct Cas {
        const char* nom;
        std::vector<Pas> pas;
        double t;
        int onde;
        double ecoule;  // depuis l'apparition de l'onde, retard compris
    };
    const std::vector<Pas> succes = {{0, Etat::attente()}, {5, Etat::succes()}};
    const std::vector<Pas> retour = {{0, Etat::attente()}, {3.1, Etat::echec("x")}, {4.2, Etat::attente()}};
    const Cas cas[] = {
        {"succès, première image", succes, 5, 2, 0},
        {"succès, mi-cycle", succes, 5 + 1.3, 2, 1.3},
        {"succès, second cycle", succes, 5 + 2.6 + 0.4, 2, 3.0},
        {"orbe née en succès", {{2, Etat::succes()}}, 2.5, 2, 0.5},
        {"retour à l'attente, première", retour, 4.2, 0, 0},
        {"retour à l'attente, seconde", retour, 4.2, 1, -1.3},
        {"retour, première à mi-cycle", retour, 4.2 + 1.3, 0, 1.3},
        {"retour, seconde partie", retour, 4.2 + 2.0, 1, 0.7},
        {"attente dès la naissance", {{1, Etat::attente()}}, 1 + 2.6, 1, 1.3},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto orbe = orbeApres(c.pas);
        const Onde::Aspect a = orbe->ondes(c.t)[static_cast<size_t>(c.onde)].aspect;
        const double d = diametreApres(c.ecoule);
        EXPECT_NEAR(a.diametre, d, 1e-9);
        EXPECT_NEAR(a.opacite, 0.55 * (1 - (d / 136 - 1) / 0.62), 1e-9);
    }
    // La première image du succès : l'anneau même, à pleine opacité d'onde ; sa couche entre
    // en fondu avec l'état.
    const auto premiere = orbeApres(succes)->ondes(5)[2];
    EXPECT_EQ(premiere.aspect.diametre, 136);
    EXPECT_EQ(premiere.aspect.opacite, 0.55);
    EXPECT_EQ(premiere.presence, 0);
    EXPECT_EQ(orbeApres(succes)->ondes(5 + Orbe::changement)[2].presence, 1);
}

TEST(Orbe, OndesFigeesDansUnApercu)
{
    for (const Etat& etat : {Etat::attente(), Etat::succes()}) {
        const Orbe orbe(releve(etat, true), 7);
        const auto ondes = orbe.ondes(123.4);
        const double phases[3] = {0.3, 0.78, 0.45};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(ondes[static_cast<size_t>(i)].aspect.diametre, 136 * (1 + 0.62 * phases[i]), 1e-9) << i;
            EXPECT_NEAR(ondes[static_cast<size_t>(i)].aspect.opacite, 0.55 * (1 - phases[i]), 1e-9) << i;
        }
    }
}

namespace {
// La composante verte au-dessus du centre, à `r` points, dans une image à deux pixels par point.
int vertAuRayon(cairo_surface_t* s, double cx, double cy, double r)
{
    return pixel(s, static_cast<int>(cx * 2), static_cast<int>(std::lround((cy - r) * 2 - 0.5))).g;
}
}  // namespace

// Ce que l'orbe dessine : 1,3 s après le succès, ou après le retour à l'attente, la première
// onde passe au rayon de cette phase (plus claire que de part et d'autre), où qu'en soit
// l'orbe depuis sa naissance.
TEST(Orbe, OndesDessineesDepuisLeurApparition)
{
    const double cx = 150, cy = 150;
    const std::vector<Pas> cas[] = {
        {{0, Etat::attente()}, {1.3, Etat::succes()}},
        {{0, Etat::attente()}, {2.0, Etat::succes()}},
        {{0, Etat::attente()}, {6.5, Etat::succes()}},
        {{0, Etat::attente()}, {2.0, Etat::echec("x")}, {3.0, Etat::attente()}},
        {{0, Etat::attente()}, {0.5, Etat::echec("x")}, {1.2, Etat::attente()}},
    };
    for (const auto& pas : cas) {
        const double apparition = pas.back().t;
        SCOPED_TRACE(apparition);
        const auto orbe = orbeApres(pas);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 600);
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, 2, 2);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        orbe->dessiner(cr, cx, cy, apparition + 1.3);
        cairo_destroy(cr);
        // Le milieu du trait de 1,5 point, tracé à l'intérieur du bord.
        const double d = diametreApres(1.3), r = d / 2 - 0.75 * d / 136;
        const int ici = vertAuRayon(s, cx, cy, r);
        const int dedans = vertAuRayon(s, cx, cy, r - 4), dehors = vertAuRayon(s, cx, cy, r + 4);
        EXPECT_GT(ici, (dedans + dehors) / 2 + 10) << dedans << " " << ici << " " << dehors;
        cairo_surface_destroy(s);
    }
}

// Le halo gardé à l'échelle 1 et posé sous l'échelle de la respiration reste à deux 255e au
// plus du dégradé exact calculé à cette échelle, à chaque échelle de l'appareil.
TEST(Orbe, HaloGardeCommeLeDegradeExact)
{
    const Couleur c0 = Couleurs::vert, c1 = Couleurs::turquoise;
    const DegradeRadial exact{34, 112, {static_cast<float>(c0.r), static_cast<float>(c0.g), static_cast<float>(c0.b)}, 0.48f,
                              {static_cast<float>(c1.r), static_cast<float>(c1.g), static_cast<float>(c1.b)}, 0.14f};
    for (const int e : {1, 2}) {
        const Orbe orbe(releve(Etat::attente()), 0);
        for (const double s : {0.93, 0.987, 1.0, 1.07}) {
            const int cote = 260 * e;
            cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cote, cote);
            cairo_t* cr = cairo_create(image);
            cairo_scale(cr, e, e);
            orbe.dessinerHalo(cr, 130, 130, s, 0, c0, c1);
            cairo_destroy(cr);
            cairo_surface_flush(image);
            std::vector<uint32_t> ligne(static_cast<size_t>(cote));
            int pire = 0;
            for (int y = 0; y < cote; ++y) {
                ligneRadiale(ligne.data(), cote, static_cast<float>(0.5 - 130 * e), static_cast<float>(y + 0.5 - 130 * e),
                             static_cast<float>(e * s), exact);
                const auto* p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                                  static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(image));
                for (int x = 0; x < cote; ++x)
                    for (int k = 0; k < 32; k += 8)
                        pire = std::max(pire, std::abs(static_cast<int>((p[x] >> k) & 0xff) - static_cast<int>((ligne[static_cast<size_t>(x)] >> k) & 0xff)));
            }
            cairo_surface_destroy(image);
            EXPECT_LE(pire, 2) << "échelle de l'appareil " << e << ", respiration " << s;
        }
    }
}
