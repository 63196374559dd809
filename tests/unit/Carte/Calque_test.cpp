#include "Carte/Calque.h"
#include "Carte/Fond.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
struct Image {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 90);
    cairo_t* cr = cairo_create(s);
    ~Image()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    bool egale(const Image& autre) const
    {
        cairo_surface_flush(s);
        cairo_surface_flush(autre.s);
        return std::memcmp(cairo_image_surface_get_data(s), cairo_image_surface_get_data(autre.s),
                           static_cast<size_t>(cairo_image_surface_get_stride(s) * 90)) == 0;
    }
};

// Un disque dégradé cerclé, avec une ombre : ce que les vues gardent en calque.
void dessin(cairo_t* c, double teinte)
{
    const Rect r = Rect::centre(30, 25, 30, 30);
    avecOmbre(c, r, [&](cairo_t* d) {
        sourceMotif(d, degradeVertical(r, {{0, {teinte, 0.8, 0.4}}, {0, {0.1, 0.3, teinte}, 0.5}}));
        cercle(d, 30, 25, 15);
        cairo_fill_preserve(d);
        source(d, Couleurs::blanc, 0.4);
        cairo_stroke(d);
    }, Couleurs::noir, 0.5, 6, 0, 3);
}
const Rect boite = Rect::centre(30, 25, 56, 56);

void poser(cairo_t* cr, double dx, double echelle)
{
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 0.2, 0.25, 0.3);
    cairo_paint(cr);
    cairo_translate(cr, dx, 0);
    cairo_scale(cr, echelle, echelle);
}
}  // namespace

// Composé à une opacité, un calque donne exactement ce que donne un groupe.
TEST(Calque, CommeUnGroupe)
{
    for (double opacite : {0.4, 1.0}) {
        Image groupe, calque;
        poser(groupe.cr, 3.25, 1.5);
        poser(calque.cr, 3.25, 1.5);
        cairo_push_group(groupe.cr);
        dessin(groupe.cr, 0.7);
        cairo_pop_group_to_source(groupe.cr);
        cairo_paint_with_alpha(groupe.cr, opacite);
        Calque c;
        c.peindre(calque.cr, boite, {0.7}, [](cairo_t* d) { dessin(d, 0.7); }, opacite);
        EXPECT_TRUE(groupe.egale(calque)) << opacite;
    }
}

// Refait seulement quand sa clé change ou que la transformation change autrement que d'un
// nombre entier de pixels ; l'image recomposée est alors celle d'un calque neuf.
TEST(Calque, RefaitQuandIlLeFaut)
{
    Calque garde;
    struct Cas {
        double dx, echelle, teinte;
        int constructions;
    };
    const Cas cas[] = {
        {3.25, 1.5, 0.7, 1}, {3.25, 1.5, 0.7, 1},  // rien ne change
        {5.25, 1.5, 0.7, 1},                       // deux pixels plus loin
        {5.5, 1.5, 0.7, 2},                        // un quart de pixel : refait
        {5.5, 1.5, 0.2, 3},                        // autre teinte
        {5.5, 2.0, 0.2, 4},                        // autre échelle
        {5.5, 2.0, 0.2, 4},
    };
    for (const Cas& c : cas) {
        Image image, neuve;
        poser(image.cr, c.dx, c.echelle);
        garde.peindre(image.cr, boite, {c.teinte}, [&](cairo_t* d) { dessin(d, c.teinte); });
        EXPECT_EQ(garde.constructions(), c.constructions) << c.dx << " " << c.echelle << " " << c.teinte;
        poser(neuve.cr, c.dx, c.echelle);
        Calque(/*neuf*/).peindre(neuve.cr, boite, {c.teinte}, [&](cairo_t* d) { dessin(d, c.teinte); });
        EXPECT_TRUE(image.egale(neuve)) << c.dx << " " << c.echelle << " " << c.teinte;
    }
    // Invisible : rien n'est dessiné ni refait.
    Image image;
    poser(image.cr, 0, 1);
    garde.peindre(image.cr, boite, {0.9}, [](cairo_t*) { ADD_FAILURE() << "dessin d'un calque invisible"; }, 0);
    EXPECT_EQ(garde.constructions(), 4);
}

// Refait d'une taille à l'autre (l'arrivée : plus petit, dans les mêmes pixels effacés, puis
// plus grand que leur marge), le calque recomposé est chaque fois celui d'un calque neuf.
TEST(Calque, RefaitDansSesPixelsCommeNeuf)
{
    Calque garde;
    int constructions = 0;
    for (double echelle : {1.5, 1.4, 1.45, 1.9, 1.0, 1.5}) {
        Image image, neuve;
        poser(image.cr, 2.5, echelle);
        garde.peindre(image.cr, boite, {0.7}, [](cairo_t* d) { dessin(d, 0.7); });
        EXPECT_EQ(garde.constructions(), ++constructions) << echelle;
        poser(neuve.cr, 2.5, echelle);
        Calque().peindre(neuve.cr, boite, {0.7}, [](cairo_t* d) { dessin(d, 0.7); });
        EXPECT_TRUE(image.egale(neuve)) << echelle;
    }
}

// Sur une cible qui n'est pas une image (la fenêtre ; ici un enregistrement), un calque resservi
// passe dans une surface semblable à la cible et rend son image ; composé de là, puis refait à
// un changement de clé, il donne ce que donne un calque neuf.
TEST(Calque, ResserviPasseSurLaCible)
{
    // Les images de la cible, rejouées sur une image.
    auto rejouer = [](cairo_surface_t* enregistrement, Image& sur) {
        cairo_set_source_surface(sur.cr, enregistrement, 0, 0);
        cairo_paint(sur.cr);
    };
    Calque garde;
    struct Cas {
        double teinte, opacite;
        bool surCible;
        int constructions;
    };
    const Cas cas[] = {
        {0.7, 1.0, false, 1},  // fait : image du processus
        {0.7, 0.6, true, 1},   // resservi : passé sur la cible
        {0.7, 1.0, true, 1},
        {0.2, 1.0, false, 2},  // autre teinte : refait dans une image
        {0.2, 0.6, true, 2},
    };
    for (const Cas& c : cas) {
        const cairo_rectangle_t cadre{0, 0, 120, 90};
        cairo_surface_t* cible = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &cadre);
        cairo_t* cr = cairo_create(cible);
        poser(cr, 3.25, 1.5);
        garde.peindre(cr, boite, {c.teinte}, [&](cairo_t* d) { dessin(d, c.teinte); }, c.opacite);
        cairo_destroy(cr);
        EXPECT_EQ(garde.surServeur(), c.surCible) << c.teinte;
        EXPECT_EQ(garde.image() == nullptr, c.surCible) << c.teinte;
        EXPECT_EQ(garde.constructions(), c.constructions) << c.teinte;
        Image image, neuve;
        rejouer(cible, image);
        cairo_surface_destroy(cible);
        poser(neuve.cr, 3.25, 1.5);
        Calque().peindre(neuve.cr, boite, {c.teinte}, [&](cairo_t* d) { dessin(d, c.teinte); }, c.opacite);
        EXPECT_TRUE(image.egale(neuve)) << c.teinte;
    }
}

// Une image locale est refaite à un changement de clé ou de résolution, pas de transformation.
TEST(ImageLocale, RefaiteQuandIlLeFaut)
{
    ImageLocale image;
    int dessins = 0;
    auto preparer = [&](double resolution, double teinte) {
        image.preparer(20, resolution, CAIRO_FORMAT_ARGB32, {teinte}, [&](cairo_t* c) {
            ++dessins;
            source(c, {teinte, 0.5, 0.5});
            cercle(c, 0, 0, 20);
            cairo_fill(c);
        });
    };
    preparer(2, 0.1);
    preparer(2, 0.1);
    EXPECT_EQ(dessins, 1);
    preparer(1, 0.1);
    preparer(1, 0.3);
    EXPECT_EQ(dessins, 3);
    EXPECT_EQ(image.constructions(), 3);
    // Posée au centre d'une image, elle la couvre de sa teinte ; loin du disque, transparente.
    Image cible;
    cairo_translate(cible.cr, 60, 45);
    cairo_rotate(cible.cr, 0.3);
    cairo_pattern_t* motif = image.motif();
    cairo_set_source(cible.cr, motif);
    cairo_pattern_destroy(motif);
    cairo_paint(cible.cr);
    cairo_surface_flush(cible.s);
    const unsigned char* d = cairo_image_surface_get_data(cible.s);
    const int ligne = cairo_image_surface_get_stride(cible.s);
    EXPECT_EQ(d[45 * ligne + 60 * 4 + 3], 255);
    EXPECT_NEAR(d[45 * ligne + 60 * 4 + 2], 0.3 * 255, 1);
    EXPECT_EQ(d[5 * ligne + 5 * 4 + 3], 0);
}

// Le fond agrandi directement dans une image alignée est celui que Cairo agrandit (à deux
// niveaux près : l'arrondi des deux passes), pour chaque échelle entière.
TEST(Fond, AgrandissementDirectCommeCairo)
{
    for (int echelle : {1, 2, 3}) {
        const int l = 400 * echelle, h = 560 * echelle;
        auto dessiner = [&](bool direct) {
            cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, l, h);
            // Par une surface d'enregistrement, la cible n'est pas une image : le chemin de Cairo.
            cairo_surface_t* cible = direct ? cairo_surface_reference(image)
                                            : cairo_recording_surface_create(CAIRO_CONTENT_COLOR, nullptr);
            cairo_t* cr = cairo_create(cible);
            cairo_scale(cr, echelle, echelle);
            Fond(true).dessiner(cr, {0, 0, 400, 560}, 8.2e8 + 3.7);
            cairo_destroy(cr);
            if (!direct) {
                cairo_t* c = cairo_create(image);
                cairo_set_source_surface(c, cible, 0, 0);
                cairo_paint(c);
                cairo_destroy(c);
            }
            cairo_surface_destroy(cible);
            cairo_surface_flush(image);
            return image;
        };
        cairo_surface_t* a = dessiner(true);
        cairo_surface_t* b = dessiner(false);
        const unsigned char* da = cairo_image_surface_get_data(a);
        const unsigned char* db = cairo_image_surface_get_data(b);
        const int pas = cairo_image_surface_get_stride(a);
        int ecart = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < l * 4; ++x)
                if (x % 4 != 3) ecart = std::max(ecart, std::abs(da[y * pas + x] - db[y * pas + x]));
        EXPECT_LE(ecart, 2) << "échelle " << echelle;
        cairo_surface_destroy(a);
        cairo_surface_destroy(b);
    }
}
