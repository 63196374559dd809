#include "Carte/Fond.h"

#include <cmath>

std::array<Halo, 3> Fond::halos(double t)
{
    return {{
        {Couleurs::vert, 0.4, 320, -140 + 36 * std::sin(0.35 * t), -230 + 26 * std::cos(0.27 * t)},
        {Couleurs::emeraude, 0.55, 340, 170 + 30 * std::cos(0.31 * t), -120 + 34 * std::sin(0.23 * t)},
        {Couleurs::turquoise, 0.24, 300, 30 + 46 * std::sin(0.19 * t), 250 + 22 * std::cos(0.33 * t)},
    }};
}

void Fond::oublier()
{
    for (ImageLocale& image : halos_) image.oublier();
}

void Fond::dessiner(cairo_t* cr, const Rect& carte, double date)
{
    const double t = horloge(date);
    cairo_save(cr);
    cairo_rectangle(cr, carte.x, carte.y, carte.l, carte.h);
    cairo_clip(cr);

    // Les halos sont très flous : un demi-pixel par point suffit, puis on agrandit.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double echelle = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    const double f = 0.5;
    const int l = static_cast<int>(std::ceil(carte.l * f));
    const int h = static_cast<int>(std::ceil(carte.h * f));
    cairo_surface_t* petit = cairo_image_surface_create(CAIRO_FORMAT_RGB24, l, h);
    cairo_t* c = cairo_create(petit);
    cairo_scale(c, f, f);
    source(c, {0.027, 0.035, 0.04});
    cairo_paint(c);
    const auto liste = halos(t);
    for (size_t i = 0; i < liste.size(); ++i) {
        // Le disque flou, dessiné une fois à la résolution de la petite image, puis posé à sa
        // place du moment (filtré : la dérive reste continue sous le pixel).
        const Halo& halo = liste[i];
        const double rayon = halo.diametre / 2, sigma = rayonFlou / 2;
        halos_[i].preparer(rayon + 3 * sigma, f, CAIRO_FORMAT_ARGB32,
                           {halo.couleur.r, halo.couleur.g, halo.couleur.b, halo.opacite, rayon, sigma},
                           [&](cairo_t* d) { disqueFlou(d, 0, 0, rayon, sigma, halo.couleur, halo.opacite); });
        cairo_save(c);
        cairo_translate(c, carte.l / 2 + halo.x, carte.h / 2 + halo.y);
        sourceMotif(c, halos_[i].motif());
        cairo_paint(c);
        cairo_restore(c);
    }
    // L'ombre verticale, deux rampes linéaires : aussi lisse que les halos, elle est peinte dans
    // la petite image et agrandie avec eux.
    sourceMotif(c, degradeVertical({0, 0, carte.l, carte.h}, {{0, Couleurs::noir, 0.1}, {0, Couleurs::noir, 0},
                                                             {0, Couleurs::noir, 0.42}}));
    cairo_paint(c);
    cairo_destroy(c);

    cairo_save(cr);
    cairo_translate(cr, carte.x, carte.y);
    cairo_scale(cr, 1 / f, 1 / f);
    cairo_pattern_t* motif = cairo_pattern_create_for_surface(petit);
    cairo_pattern_set_filter(motif, echelle > 0 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_FAST);
    cairo_pattern_set_extend(motif, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, motif);
    cairo_paint(cr);
    cairo_pattern_destroy(motif);
    cairo_restore(cr);
    cairo_surface_destroy(petit);
    cairo_restore(cr);
}
