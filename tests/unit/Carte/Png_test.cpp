/*
 * Checks a PNG encoder by round trip: images are encoded, decoded again by Cairo and compared
 * pixel by pixel with the source. The helpers build a repeatable test pattern, feed an in-memory
 * PNG to Cairo's reader, compare two surfaces and read the colour type from the header. The tests
 * then cover opaque, translucent and padded images, repeatable output, refused surfaces, and the
 * file written by the preview. Surfaces are released by hand, and a pattern built with its own
 * stride also leaves its pixel buffer to the caller.
 */
#include "Banc.h"
#include "Carte/Apercu.h"
#include "Carte/Png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
// Une image ARGB32 prémultipliée de pixels variés, opaque ou non, au pas donné (0 : celui de
// Cairo).
cairo_surface_t* motif(int l, int h, bool opaque, int pas = 0)
{
    // Cairo does not take ownership of this buffer: the caller must delete it, after destroying
    // the surface. A given stride must hold at least l * 4 bytes.
    cairo_surface_t* s = pas ? cairo_image_surface_create_for_data(new unsigned char[static_cast<size_t>(pas) * h](),
                                                                   CAIRO_FORMAT_ARGB32, l, h, pas)
                             : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l, h);
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    uint32_t graine = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) {
            // The fixed seed and unsigned wraparound give the same pixels on each run.
            graine = graine * 1103515245u + 12345u;
            const uint32_t a = opaque ? 255 : (graine >> 24) % 4 == 0 ? 0 : (graine >> 16) & 0xff;
            // Scaling by alpha keeps each channel at or below it, as premultiplied ARGB32
            // requires: a byte of 200 with alpha 128 gives 100.
            const auto c = [&](int k) { return ((graine >> (k * 5)) & 0xff) * a / 255; };
            reinterpret_cast<uint32_t*>(d + y * cairo_image_surface_get_stride(s))[x] = a << 24 | c(0) << 16 | c(1) << 8 | c(2);
        }
    cairo_surface_mark_dirty(s);
    return s;
}

// Points to the caller's string without copying it, so the string must outlive the read.
struct Lecture {
    const std::string* png;
    size_t position = 0;
};

// The caller owns the result. A failed read yields a surface in an error state, not null, so its
// status must be checked before its pixels are used.
cairo_surface_t* decoder(const std::string& png)
{
    Lecture l{&png};
    return cairo_image_surface_create_from_png_stream(
        [](void* p, unsigned char* sortie, unsigned int n) {
            auto* l = static_cast<Lecture*>(p);
            // Cairo expects exactly n bytes: at position 96 of 100, a request for 8 fails instead
            // of reading past the end.
            if (l->position + n > l->png->size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(sortie, l->png->data() + l->position, n);
            l->position += n;
            return CAIRO_STATUS_SUCCESS;
        },
        &l);
}

// Mêmes pixels (les octets de bourrage de fin de ligne exclus).
bool memesPixels(cairo_surface_t* a, cairo_surface_t* b)
{
    const int l = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (l != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return false;
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    for (int y = 0; y < h; ++y)
        if (std::memcmp(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a),
                        cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b), static_cast<size_t>(l) * 4))
            return false;
    return true;
}

// Offset 25 follows the signature (8), chunk length and type (4 + 4), width and height (4 + 4) and
// bit depth (1). A string too short gives -1, which matches no colour type.
int typeCouleur(const std::string& png) { return png.size() > 25 ? static_cast<unsigned char>(png[25]) : -1; }
}  // namespace

// Relu par Cairo, le PNG rend chaque pixel : RVB pour une image opaque, RVBA non prémultiplié
// sinon (transparence, demi-teintes), y compris quand le pas dépasse la largeur.
TEST(Png, ReluMemesPixels)
{
    struct Cas {
        int l, h;
        bool opaque;
        int pas;
        int type;  // type de couleur de l'en-tête : 2 RVB, 6 RVBA
    };
    // With a width of 5 and a stride of 64, each row has 20 bytes of pixels and 44 of padding.
    for (const Cas& c : {Cas{97, 31, true, 0, 2}, Cas{97, 31, false, 0, 6}, Cas{5, 3, true, 64, 2}, Cas{5, 3, false, 64, 6},
                         Cas{1, 1, true, 0, 2}}) {
        cairo_surface_t* image = motif(c.l, c.h, c.opaque, c.pas);
        std::string png;
        ASSERT_TRUE(encoderPng(image, png));
        EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        EXPECT_EQ(typeCouleur(png), c.type) << c.l << "×" << c.h;
        cairo_surface_t* relu = decoder(png);
        ASSERT_EQ(cairo_surface_status(relu), CAIRO_STATUS_SUCCESS);
        EXPECT_TRUE(memesPixels(image, relu)) << c.l << "×" << c.h << (c.opaque ? " opaque" : " translucide");
        cairo_surface_destroy(relu);
        // The pointer is fetched while the surface still exists and freed once it is gone. Without
        // a custom stride Cairo owns the pixels, and deleting null does nothing.
        unsigned char* donnees = c.pas ? cairo_image_surface_get_data(image) : nullptr;
        cairo_surface_destroy(image);
        delete[] donnees;
    }
}

TEST(Png, MemesOctetsDUnEncodageALAutre)
{
    cairo_surface_t* image = motif(300, 200, false);
    std::string a, b;
    ASSERT_TRUE(encoderPng(image, a));
    ASSERT_TRUE(encoderPng(image, b));
    EXPECT_EQ(a, b);
    cairo_surface_destroy(image);
}

TEST(Png, Rgb24EnRvbAutresRefuses)
{
    // RGB24 leaves its fourth byte unused, so it must not be taken for alpha: type 2 is expected
    // even on this zeroed surface.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    std::string png;
    EXPECT_TRUE(encoderPng(rgb, png));
    EXPECT_EQ(typeCouleur(png), 2);
    cairo_surface_destroy(rgb);

    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 10, 10);
    // A recording surface stores drawing operations, so it has no pixel buffer to encode.
    cairo_surface_t* enregistrement = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    for (cairo_surface_t* s : {a8, enregistrement}) {
        std::string rien;
        EXPECT_FALSE(encoderPng(s, rien));
        cairo_surface_destroy(s);
    }
    std::string rien;
    EXPECT_FALSE(encoderPng(nullptr, rien));
}

// Le fichier écrit par l'aperçu rend, relu, l'image que l'aperçu dessine.
TEST(Png, FichierDeLApercuEgalAuDessin)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time from sharing a file.
    const fs::path fichier = fs::temp_directory_path() / ("pavoix-png-" + std::to_string(::getpid()) + ".png");
    const Apercu::Options options{std::nullopt, [] { return 10; }};
    ASSERT_TRUE(dessinerApercu(plateformeEssai(), fichier.string(), "Léa", "codesaisi", options));
    cairo_surface_t* relu = cairo_image_surface_create_from_png(fichier.c_str());
    cairo_surface_t* dessin = Apercu::dessiner(plateformeEssai(), "Léa", "codesaisi", options);
    ASSERT_EQ(cairo_surface_status(relu), CAIRO_STATUS_SUCCESS);
    ASSERT_NE(dessin, nullptr);
    EXPECT_TRUE(memesPixels(dessin, relu));
    cairo_surface_destroy(relu);
    cairo_surface_destroy(dessin);
    fs::remove(fichier);
}
