/*
 * Gives the card tests one shared fake platform, models wired to it, and pixel reads from rendered
 * images.
 */
#include "Banc.h"

#include <cstdint>

PlateformeEssai& plateformeEssai()
{
    // Built on the first call and kept until the process ends, so tests share its state.
    static PlateformeEssai plateforme;
    return plateforme;
}

ModeleEssai::ModeleEssai(bool apercu, std::optional<std::string> prenom)
{
    PlateformeEssai& p = plateformeEssai();
    modele = Connexion::creer(ServicesConnexion{p.boucle_, avis, application, session, sons,
                                                [&p] { return p.contextes.creer(); }},
                              std::move(prenom), "vous identifier", apercu);
}

Pixel pixel(cairo_surface_t* image, int x, int y)
{
    cairo_surface_flush(image);
    const unsigned char* d = cairo_image_surface_get_data(image);
    const int ligne = cairo_image_surface_get_stride(image);
    // Rows are a stride apart, which may exceed the width times 4. x and y are not checked against
    // the image size.
    const uint32_t v = *reinterpret_cast<const uint32_t*>(d + y * ligne + x * 4);
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff),
            static_cast<int>(v >> 24)};
}
