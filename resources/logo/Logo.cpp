// Dessine resources/Logo.png : la marque d'Ormiane (un anneau et son satellite, dans le
// dégradé vert → turquoise de la carte) suivie de son nom. 92 pixels de haut : la carte
// l'affiche sur 46 points, net à deux pixels par point.
//
//   cmake --build build --target logo   (réécrit resources/Logo.png)
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage : logo <fichier.png>\n");
        return 2;
    }
    const int l = 340, h = 92;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l, h);
    cairo_t* cr = cairo_create(s);

    // L'anneau, ouvert en haut à droite, et le satellite dans l'ouverture.
    cairo_pattern_t* g = cairo_pattern_create_linear(8, 8, 84, 84);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.24, 0.94, 0.48);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.12, 0.84, 0.82);
    cairo_set_source(cr, g);
    cairo_set_line_width(cr, 9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, 46, 46, 32, -M_PI / 6, -M_PI / 6 + 2 * M_PI * 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, 46 + 32 * std::cos(-M_PI / 2.6), 46 + 32 * std::sin(-M_PI / 2.6), 7.5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, 46, 46, 11, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);

    // Le nom.
    PangoLayout* mise = pango_cairo_create_layout(cr);
    PangoFontDescription* d = pango_font_description_from_string("Quicksand Bold");
    pango_font_description_set_absolute_size(d, 50 * PANGO_SCALE);
    pango_layout_set_font_description(mise, d);
    pango_layout_set_text(mise, "Ormiane", -1);
    PangoRectangle encre, logique;
    pango_layout_get_pixel_extents(mise, &encre, &logique);
    cairo_move_to(cr, 98 - encre.x, (h - encre.height) / 2.0 - encre.y);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.94);
    pango_cairo_show_layout(cr, mise);
    pango_font_description_free(d);
    g_object_unref(mise);

    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, argv[1]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok ? 0 : 1;
}
