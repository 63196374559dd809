#include "Carte/gtk/ImageServeur.h"

#include <cairo-xlib.h>
#include <gdk/gdkx.h>

#include <cmath>

cairo_surface_t* versServeur(GdkWindow* fenetre, cairo_surface_t* image)
{
    if (!fenetre || !image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return image;
    double ex = 1, ey = 1;
    cairo_surface_get_device_scale(image, &ex, &ey);
    const int l = static_cast<int>(std::lround(cairo_image_surface_get_width(image) / ex));
    const int h = static_cast<int>(std::lround(cairo_image_surface_get_height(image) / ey));
    const cairo_content_t contenu = cairo_surface_get_content(image);
    cairo_surface_t* serveur = gdk_window_create_similar_surface(fenetre, contenu, l, h);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(serveur, &sx, &sy);
    // Une échelle différente rééchantillonnerait l'image : elle reste telle quelle.
    if (cairo_surface_status(serveur) != CAIRO_STATUS_SUCCESS || sx != ex || sy != ey) {
        cairo_surface_destroy(serveur);
        return image;
    }
    cairo_t* cr = cairo_create(serveur);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    const bool copie = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(serveur);
    if (!copie) {
        cairo_surface_destroy(serveur);
        return image;
    }
    cairo_surface_destroy(image);
    return serveur;
}

cairo_surface_t* copieEcran(GdkWindow* fenetre, const GdkRectangle& cadre)
{
    if (!fenetre || !GDK_IS_X11_WINDOW(fenetre)) return nullptr;
    GdkScreen* ecran = gdk_window_get_screen(fenetre);
    GdkWindow* racine = gdk_screen_get_root_window(ecran);
    Display* x = GDK_WINDOW_XDISPLAY(fenetre);
    const int numero = gdk_x11_screen_get_screen_number(ecran);
    cairo_surface_t* source = cairo_xlib_surface_create(x, GDK_WINDOW_XID(racine), DefaultVisual(x, numero),
                                                        DisplayWidth(x, numero), DisplayHeight(x, numero));
    const int echelle = gdk_window_get_scale_factor(fenetre);
    cairo_surface_set_device_scale(source, echelle, echelle);
    cairo_surface_t* copie = gdk_window_create_similar_surface(fenetre, CAIRO_CONTENT_COLOR, cadre.width, cadre.height);
    cairo_t* cr = cairo_create(copie);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, -cadre.x, -cadre.y);
    cairo_paint(cr);
    const bool faite = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(copie) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    cairo_surface_flush(copie);
    if (!faite) {
        cairo_surface_destroy(copie);
        return nullptr;
    }
    return copie;
}
