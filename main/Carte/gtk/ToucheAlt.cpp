#include "Carte/gtk/ToucheAlt.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {
unsigned masqueAlt(Display* d)
{
    const KeyCode gauche = XKeysymToKeycode(d, XK_Alt_L), droite = XKeysymToKeycode(d, XK_Alt_R);
    unsigned masque = 0;
    if (XModifierKeymap* table = XGetModifierMapping(d)) {
        for (int mod = 0; mod < 8; ++mod) {
            for (int k = 0; k < table->max_keypermod; ++k) {
                const KeyCode c = table->modifiermap[mod * table->max_keypermod + k];
                if (c && (c == gauche || c == droite)) masque |= 1u << mod;
            }
        }
        XFreeModifiermap(table);
    }
    return masque ? masque : Mod1Mask;
}
}  // namespace

bool toucheAltTenue()
{
    // L'écran de la carte, ouvert ici une fois pour toutes : la carte qui suit le reprend
    // (gtk_init_check n'ouvre rien de plus), et l'écran se prépare pendant que le trousseau
    // répond.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return false;
    GdkDisplay* affichage = gdk_display_get_default();
    if (!affichage || !GDK_IS_X11_DISPLAY(affichage)) return false;
    Display* d = GDK_DISPLAY_XDISPLAY(affichage);
    Window racine = 0, fille = 0;
    int rx = 0, ry = 0, fx = 0, fy = 0;
    unsigned etat = 0;
    // L'état des modificateurs est rendu même quand le pointeur est sur un autre écran.
    (void)XQueryPointer(d, DefaultRootWindow(d), &racine, &fille, &rx, &ry, &fx, &fy, &etat);
    return (etat & masqueAlt(d)) != 0;
}
