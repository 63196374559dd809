/*
 * Moves pixels between the X server and this process through Cairo: one path copies the screen
 * into a server-side surface, one uploads an in-memory image to the server, and one reads back a
 * reduced screen image over its own connection. Each checks the Cairo status after painting and
 * frees its temporary surfaces on success and failure alike. A result that is not null belongs to
 * the caller, who must destroy it.
 */
#include "Carte/gtk/ImageServeur.h"

#include "Carte/FlouEcran.h"

#include <cairo-xlib.h>
#include <gdk/gdkx.h>

namespace {
// Cairo errors stick to the context or surface they hit, so one check after the last call covers
// the steps before it.
bool reussi(cairo_t* cr, cairo_surface_t* cible)
{
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(cible) == CAIRO_STATUS_SUCCESS;
}
}  // namespace

cairo_surface_t* copieEcran(GdkWindow* fenetre, const GdkRectangle& cadre)
{
    if (!fenetre || !GDK_IS_X11_WINDOW(fenetre)) return nullptr;
    GdkScreen* ecran = gdk_window_get_screen(fenetre);
    Display* x = GDK_WINDOW_XDISPLAY(fenetre);
    const int numero = gdk_x11_screen_get_screen_number(ecran);
    cairo_surface_t* racine = cairo_xlib_surface_create(x, RootWindow(x, numero), DefaultVisual(x, numero),
                                                        DisplayWidth(x, numero), DisplayHeight(x, numero));
    const int echelle = gdk_window_get_scale_factor(fenetre);
    // Lets the root be addressed in the same units as cadre: at scale 2, cadre.x = 100 reads from
    // pixel 200.
    cairo_surface_set_device_scale(racine, echelle, echelle);
    cairo_surface_t* copie = gdk_window_create_similar_surface(fenetre, CAIRO_CONTENT_COLOR, cadre.width, cadre.height);
    cairo_t* cr = cairo_create(copie);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, racine, -cadre.x, -cadre.y);
    cairo_paint(cr);
    // A similar surface can fall back to process memory; only a copy held by the server is
    // accepted.
    const bool faite = reussi(cr, copie) && cairo_surface_get_type(copie) == CAIRO_SURFACE_TYPE_XLIB;
    cairo_destroy(cr);
    cairo_surface_destroy(racine);
    if (!faite) {
        cairo_surface_destroy(copie);
        return nullptr;
    }
    cairo_surface_flush(copie);
    return copie;
}

// Takes over image: on success it is destroyed and the server surface returned; otherwise the same
// pointer comes back untouched. The caller must therefore use only the result afterwards.
cairo_surface_t* versServeur(GdkWindow* fenetre, cairo_surface_t* image)
{
    if (!fenetre || !GDK_IS_X11_WINDOW(fenetre) || !image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE)
        return image;
    const int l = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    // Une surface de la fenêtre à l'échelle 1 : la semblable a alors les pixels demandés.
    Display* x = GDK_WINDOW_XDISPLAY(fenetre);
    cairo_surface_t* modele = cairo_xlib_surface_create(x, GDK_WINDOW_XID(fenetre),
                                                        GDK_VISUAL_XVISUAL(gdk_window_get_visual(fenetre)), 1, 1);
    cairo_surface_t* serveur = cairo_surface_create_similar(modele, cairo_surface_get_content(image), l, h);
    cairo_surface_destroy(modele);
    cairo_t* cr = cairo_create(serveur);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    const bool copiee = reussi(cr, serveur) && cairo_surface_get_type(serveur) == CAIRO_SURFACE_TYPE_XLIB;
    cairo_destroy(cr);
    if (!copiee) {
        cairo_surface_destroy(serveur);
        return image;
    }
    cairo_surface_flush(serveur);
    cairo_surface_destroy(image);
    return serveur;
}

cairo_surface_t* lireQuart(const std::string& affichage, const GdkRectangle& cadre, int echelle)
{
    // A connection of its own, separate from GDK's; the surfaces made on it must be destroyed
    // before it closes.
    Display* x = XOpenDisplay(affichage.c_str());
    if (!x) return nullptr;
    const int numero = DefaultScreen(x);
    cairo_surface_t* racine = cairo_xlib_surface_create(x, RootWindow(x, numero), DefaultVisual(x, numero),
                                                        DisplayWidth(x, numero), DisplayHeight(x, numero));
    const TailleQuart q = tailleQuart(cadre.width, cadre.height);
    // Réduit par le serveur : seul le quart traverse.
    cairo_surface_t* reduit = cairo_surface_create_similar(racine, CAIRO_CONTENT_COLOR, q.l, q.h);
    cairo_t* cr = cairo_create(reduit);
    peindreReduit(cr, racine, cadre.x, cadre.y, echelle);
    bool lu = reussi(cr, reduit);
    cairo_destroy(cr);
    // Held in process memory, so it outlives the connection; painting reduit onto it is what
    // brings the pixels across.
    cairo_surface_t* quart = cairo_image_surface_create(CAIRO_FORMAT_RGB24, q.l, q.h);
    cr = cairo_create(quart);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, reduit, 0, 0);
    cairo_paint(cr);
    lu = lu && reussi(cr, quart);
    cairo_destroy(cr);
    cairo_surface_destroy(reduit);
    cairo_surface_destroy(racine);
    XCloseDisplay(x);
    if (!lu) {
        cairo_surface_destroy(quart);
        return nullptr;
    }
    cairo_surface_flush(quart);
    return quart;
}
