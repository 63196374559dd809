#include "Banc.h"
#include "Carte/Apercu.h"
#include "Carte/Couleurs.h"
#include "Carte/VueConnexion.h"
#include "Carte/Zones.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {
// Une image d'aperçu à une heure donnée, libérée en fin de portée.
struct Image {
    cairo_surface_t* s;
    Image(const std::string& etat, int heure, std::optional<std::string> prenom = "Léa")
        : s(Apercu::dessiner(plateformeEssai(), std::move(prenom), etat, {std::nullopt, [heure] { return heure; }}))
    {
    }
    ~Image() { cairo_surface_destroy(s); }
    Pixel a(double xPoints, double yPoints) const
    {
        return pixel(s, static_cast<int>(xPoints * 2), static_cast<int>(yPoints * 2));
    }
    bool egale(const Image& autre) const
    {
        const int n = cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s);
        return std::memcmp(cairo_image_surface_get_data(s), cairo_image_surface_get_data(autre.s), n) == 0;
    }
};

// Origine de la face de la carte dans l'image, en points.
constexpr double face = Apercu::marge + VueConnexion::marge;

bool proche(Pixel p, int r, int g, int b, int tolerance)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

Disposition dispositionApercu()
{
    ModeleEssai essai(true);
    return VueConnexion(essai.modele, {}).disposition();
}
}  // namespace

TEST(Apercu, TailleEtFondGris)
{
    plateformeEssai();
    const Image image("attente", 10);
    ASSERT_NE(image.s, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(image.s), 976);
    EXPECT_EQ(cairo_image_surface_get_height(image.s), 1296);
    // Le gris opaque 0,16 dans les coins du pourtour.
    for (auto [x, y] : {std::pair{1.0, 1.0}, {486.0, 1.0}, {1.0, 646.0}, {486.0, 646.0}, {30.0, 300.0}}) {
        const Pixel p = image.a(x, y);
        EXPECT_TRUE(proche(p, 41, 41, 41, 1)) << x << "," << y << " : " << p.r << " " << p.g << " " << p.b;
        EXPECT_EQ(p.a, 255);
    }
}

TEST(Apercu, CoinArrondiTransparentSurLeGris)
{
    plateformeEssai();
    const Image image("attente", 10);
    // Dans le carré de la face mais hors de la courbe du coin : le gris passe au travers.
    for (auto [x, y] : {std::pair{face + 1.0, face + 1.0}, {face + 398.0, face + 1.0}, {face + 1.0, face + 558.0},
                        {face + 398.0, face + 558.0}, {face + 4.0, face + 4.0}}) {
        const Pixel p = image.a(x, y);
        EXPECT_TRUE(proche(p, 41, 41, 41, 1)) << x << "," << y;
    }
    // Un peu plus loin dans le coin : la carte, plus sombre ou teintée, jamais le gris.
    const Pixel dedans = image.a(face + 20, face + 540);
    EXPECT_FALSE(proche(dedans, 41, 41, 41, 3));
}

TEST(Apercu, DegradeDuBoutonPlein)
{
    plateformeEssai();
    const Image image("echec", 10);
    ModeleCarte m;
    m.etat = Etat::echec("Empreinte non reconnue");
    m.apercu = true;
    const Bouton b = boutons(m, dispositionApercu().bas)[0];
    ASSERT_EQ(b.etiquette, "Réessayer");
    ASSERT_TRUE(b.plein);
    // Aux deux bouts de la capsule, au milieu de la hauteur : vert à gauche, turquoise à droite.
    const double y = face + b.cadre.cy();
    for (auto [x, cote] : {std::pair{b.cadre.x + 4, 0}, {b.cadre.x + b.cadre.l - 4, 1}}) {
        const double f = (x - b.cadre.x) / b.cadre.l;
        const Couleur c = Couleurs::melange(Couleurs::vert, Couleurs::turquoise, f);
        const Pixel p = image.a(face + x, y);
        EXPECT_TRUE(proche(p, static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255), 4))
            << (cote ? "droite " : "gauche ") << p.r << " " << p.g << " " << p.b;
    }
}

TEST(Apercu, BoitesDuCodeRougesOuVertes)
{
    plateformeEssai();
    const Disposition d = dispositionApercu();
    const Rect cadre = Rect::centre(d.centre.cx(), d.centre.cy(), ZoneCode::largeur, ZoneCode::hauteur);
    // Le trait gauche des boîtes 2 et 5 (jamais courantes ici), au milieu de leur hauteur.
    for (int i : {2, 5}) {
        const Rect r = ZoneCode::boite(cadre, i);
        const Pixel refuse = Image("coderefuse", 10).a(face + r.x + 0.5, face + r.cy());
        EXPECT_GT(refuse.r, 170) << i;
        EXPECT_GT(refuse.r, 2 * refuse.g) << i;
        const Pixel complet = Image("codecomplet", 10).a(face + r.x + 0.5, face + r.cy());
        EXPECT_GT(complet.g, 150) << i;
        EXPECT_GT(complet.g, 2 * complet.r) << i;
        // Sans refus ni code complet, la boîte vide est cerclée de blanc pâle.
        const Pixel vide = Image("code", 10).a(face + r.x + 0.5, face + r.cy());
        EXPECT_LT(std::abs(vide.r - vide.g), 25) << i;
        EXPECT_LT(vide.g, 110) << i;
    }
}

TEST(Apercu, SalutationSelonLHeure)
{
    plateformeEssai();
    const Image h17("attente", 17), h18("attente", 18), h0("attente", 0);
    EXPECT_TRUE(h17.egale(h0));
    EXPECT_FALSE(h17.egale(h18));
    // Seule la rangée de la salutation change.
    const Disposition d = dispositionApercu();
    const int haut = static_cast<int>((face + d.salut.y) * 2), bas = static_cast<int>((face + d.salut.y + d.salut.h) * 2);
    for (int y = 0; y < 1296; y += 3) {
        if (y >= haut && y < bas) continue;
        for (int x = 0; x < 976; x += 7) {
            const Pixel a = pixel(h17.s, x, y), b = pixel(h18.s, x, y);
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x << "," << y;
        }
    }
}

TEST(Apercu, Deterministe)
{
    plateformeEssai();
    for (const char* etat : {"attente", "ouverture", "codesaisi", "succes"}) {
        EXPECT_TRUE(Image(etat, 9).egale(Image(etat, 9))) << etat;
    }
    // Prénom vide ou absent : la même carte.
    EXPECT_TRUE(Image("attente", 9, "").egale(Image("attente", 9, std::nullopt)));
    EXPECT_FALSE(Image("attente", 9, "Léa").egale(Image("attente", 9, std::nullopt)));
}
