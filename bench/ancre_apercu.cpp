// L'ancre du banc de l'aperçu : le plus simple programme équivalent. « Bonjour Léa » en Inter
// gras sur une image grise de 976 × 1296, écrite par l'écrivain PNG de Cairo.
//   build/bench/ancre_apercu fichier.png
#include <pango/pangocairo.h>

int main(int argc, char** argv)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 976, 1296);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.16);
    cairo_paint(cr);
    PangoLayout* mise = pango_cairo_create_layout(cr);
    PangoFontDescription* police = pango_font_description_from_string("Inter Bold 40");
    pango_layout_set_font_description(mise, police);
    pango_layout_set_text(mise, "Bonjour Léa", -1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 200, 240);
    pango_cairo_show_layout(cr, mise);
    return cairo_surface_write_to_png(image, argc > 1 ? argv[1] : "ancre.png") == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
