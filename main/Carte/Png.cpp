/*
 * Turns a Cairo image surface into PNG bytes appended to a string. The entry point checks the
 * surface, decides whether alpha must be written, and allocates one row buffer. The writer then
 * converts each row into that buffer and hands it to libpng, whose callback appends the compressed
 * bytes to the string. A libpng error jumps back into the writer, which frees its structures and
 * returns false, leaving the bytes already appended.
 */
#include "Carte/Png.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace {
void ajouter(png_structp png, png_bytep octets, size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(octets), n);
}

// Nothing to flush in memory, but passing null instead would select libpng's default, which treats
// the io pointer as a FILE.
void vider(png_structp) {}

bool opaque(const unsigned char* donnees, int largeur, int hauteur, int pas)
{
    // ANDing pixels keeps the top byte at 0xff only while every alpha is 0xff; testing it after
    // each row stops early on a transparent image.
    uint32_t cumul = 0xffffffffu;
    for (int y = 0; y < hauteur; ++y) {
        const auto* ligne = reinterpret_cast<const uint32_t*>(donnees + static_cast<ptrdiff_t>(y) * pas);
        for (int x = 0; x < largeur; ++x) cumul &= ligne[x];
        if ((cumul >> 24) != 0xff) return false;
    }
    return true;
}

// Une ligne ARGB32 prémultipliée (ou RGB24) en octets R, V, B (et A non prémultiplié).
void convertir(const uint32_t* source, int largeur, bool alpha, uint8_t* sortie)
{
    if (!alpha) {
        for (int x = 0; x < largeur; ++x, sortie += 3) {
            const uint32_t p = source[x];
            sortie[0] = static_cast<uint8_t>(p >> 16);
            sortie[1] = static_cast<uint8_t>(p >> 8);
            sortie[2] = static_cast<uint8_t>(p);
        }
        return;
    }
    for (int x = 0; x < largeur; ++x, sortie += 4) {
        const uint32_t p = source[x], a = p >> 24;
        // Undoes the premultiplication, rounding to nearest: c = 64 with a = 128 gives (16320 +
        // 64) / 128 = 128. Zero alpha yields 0 rather than a division by zero.
        const auto canal = [a](uint32_t c) { return static_cast<uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
        sortie[0] = canal((p >> 16) & 0xff);
        sortie[1] = canal((p >> 8) & 0xff);
        sortie[2] = canal(p & 0xff);
        sortie[3] = static_cast<uint8_t>(a);
    }
}

// Sans objet C++ vivant entre setjmp et un longjmp de libpng : la ligne vient de l'appelant.
bool ecrire(const unsigned char* donnees, int largeur, int hauteur, int pas, bool alpha, uint8_t* ligne,
            std::string* sortie)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A null info skips setjmp; otherwise any later libpng error lands here, and both cases share
    // the same cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sortie, ajouter, vider);
    png_set_IHDR(png, info, static_cast<png_uint_32>(largeur), static_cast<png_uint_32>(hauteur), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < hauteur; ++y) {
        convertir(reinterpret_cast<const uint32_t*>(donnees + static_cast<ptrdiff_t>(y) * pas), largeur, alpha, ligne);
        png_write_row(png, ligne);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool encoderPng(cairo_surface_t* image, std::string& sortie)
{
    if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(image);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(image);
    const int largeur = cairo_image_surface_get_width(image), hauteur = cairo_image_surface_get_height(image);
    const int pas = cairo_image_surface_get_stride(image);
    const unsigned char* donnees = cairo_image_surface_get_data(image);
    if (!donnees || largeur <= 0 || hauteur <= 0) return false;
    // RGB24 leaves its top byte unused, so only ARGB32 is scanned for opacity.
    const bool alpha = format == CAIRO_FORMAT_ARGB32 && !opaque(donnees, largeur, hauteur, pas);
    std::vector<uint8_t> ligne(static_cast<size_t>(largeur) * (alpha ? 4 : 3));
    // Assez pour une image de la carte (son PNG pèse le vingtième de ses pixels) : la sortie ne
    // se recopie pas en grandissant ; les pages réservées jamais écrites ne coûtent rien.
    sortie.reserve(sortie.size() + static_cast<size_t>(pas) * static_cast<size_t>(hauteur) / 8);
    return ecrire(donnees, largeur, hauteur, pas, alpha, ligne.data(), &sortie);
}
