#include "Carte/Images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
bool aZero(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int l = cairo_image_surface_get_stride(s), h = cairo_image_surface_get_height(s);
    for (int i = 0; i < l * h; ++i)
        if (d[i]) return false;
    return true;
}

// Remplit l'image d'un motif propre à `graine` et vérifie qu'il y est resté.
void remplir(cairo_surface_t* s, uint8_t graine)
{
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    const int n = cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s);
    for (int i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(graine + i);
    cairo_surface_mark_dirty(s);
}
bool intacte(cairo_surface_t* s, uint8_t graine)
{
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int n = cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s);
    for (int i = 0; i < n; ++i)
        if (d[i] != static_cast<uint8_t>(graine + i)) return false;
    return true;
}

void attendue(cairo_surface_t* s, cairo_format_t format, int l, int h)
{
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_format(s), format);
    EXPECT_EQ(cairo_image_surface_get_width(s), l);
    EXPECT_EQ(cairo_image_surface_get_height(s), h);
    EXPECT_EQ(cairo_image_surface_get_stride(s), cairo_format_stride_for_width(format, l));
    EXPECT_TRUE(aZero(s));
}
}  // namespace

// Petites et grandes (au-delà de 2 Mio), hors réserve et dans une réserve : une image vide du
// format et de la taille demandés.
TEST(Images, ImageNeuveVideAuBonFormat)
{
    struct Cas {
        cairo_format_t format;
        int l, h;
    };
    const Cas cas[] = {{CAIRO_FORMAT_ARGB32, 37, 11}, {CAIRO_FORMAT_RGB24, 976, 1296}, {CAIRO_FORMAT_A8, 13, 7},
                       {CAIRO_FORMAT_ARGB32, 2048, 1024}};
    for (bool avecReserve : {false, true}) {
        ReservePixels* reserve = avecReserve ? new ReservePixels(size_t{16} << 20) : nullptr;
        for (const Cas& c : cas) {
            cairo_surface_t* s = imageNeuve(c.format, c.l, c.h);
            attendue(s, c.format, c.l, c.h);
            remplir(s, 7);
            EXPECT_TRUE(intacte(s, 7));
            cairo_surface_destroy(s);
        }
        delete reserve;
    }
    // Une taille refusée par Cairo donne, comme lui, une surface en erreur.
    cairo_surface_t* erreur = imageNeuve(CAIRO_FORMAT_ARGB32, -1, 10);
    EXPECT_NE(cairo_surface_status(erreur), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(erreur);
}

// Les images d'une réserve ne se chevauchent pas, survivent à sa fermeture, et quand elle est
// pleine les suivantes viennent d'ailleurs, vides elles aussi.
TEST(Images, ReserveDecoupeSansChevauchement)
{
    std::vector<cairo_surface_t*> images;
    {
        ReservePixels reserve(size_t{1} << 20);  // arrondie à 2 Mio : la place de 3 images de 600 Kio
        for (int i = 0; i < 5; ++i) {
            images.push_back(imageNeuve(CAIRO_FORMAT_ARGB32, 400, 384));
            attendue(images.back(), CAIRO_FORMAT_ARGB32, 400, 384);
            remplir(images.back(), static_cast<uint8_t>(i * 40));
        }
    }
    for (size_t i = 0; i < images.size(); ++i) EXPECT_TRUE(intacte(images[i], static_cast<uint8_t>(i * 40))) << i;
    // Après la fermeture, les images neuves ne viennent plus de la réserve.
    cairo_surface_t* apres = imageNeuve(CAIRO_FORMAT_ARGB32, 400, 384);
    attendue(apres, CAIRO_FORMAT_ARGB32, 400, 384);
    cairo_surface_destroy(apres);
    for (cairo_surface_t* s : images) cairo_surface_destroy(s);
}

// Réserves emboîtées : la fermeture de l'intérieure rend la main à l'extérieure.
TEST(Images, ReservesEmboitees)
{
    ReservePixels exterieure;
    cairo_surface_t* a = imageNeuve(CAIRO_FORMAT_ARGB32, 64, 64);
    {
        ReservePixels interieure;
        cairo_surface_t* b = imageNeuve(CAIRO_FORMAT_ARGB32, 64, 64);
        remplir(b, 3);
        cairo_surface_destroy(b);
    }
    cairo_surface_t* c = imageNeuve(CAIRO_FORMAT_ARGB32, 64, 64);
    // a et c se suivent dans l'extérieure : c commence après a.
    EXPECT_GE(cairo_image_surface_get_data(c), cairo_image_surface_get_data(a) + 64 * 64 * 4);
    EXPECT_LT(cairo_image_surface_get_data(c), cairo_image_surface_get_data(a) + 64 * 64 * 4 + 64);
    remplir(a, 1);
    remplir(c, 2);
    EXPECT_TRUE(intacte(a, 1));
    EXPECT_TRUE(intacte(c, 2));
    cairo_surface_destroy(a);
    cairo_surface_destroy(c);
}
