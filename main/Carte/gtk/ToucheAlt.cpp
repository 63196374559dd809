#include "Carte/gtk/ToucheAlt.h"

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
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window racine = 0, fille = 0;
    int rx = 0, ry = 0, fx = 0, fy = 0;
    unsigned etat = 0;
    // L'état des modificateurs est rendu même quand le pointeur est sur un autre écran.
    (void)XQueryPointer(d, DefaultRootWindow(d), &racine, &fille, &rx, &ry, &fx, &fy, &etat);
    const bool tenue = (etat & masqueAlt(d)) != 0;
    XCloseDisplay(d);
    return tenue;
}
