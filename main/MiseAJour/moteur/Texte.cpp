/*
 * Rebuilds a text character by character into one bounded line of valid UTF-8.
 */
#include "MiseAJour/moteur/Texte.h"

#include <glib.h>

#include <cstring>

std::string ligneSure(std::string_view texte, size_t borne)
{
    gchar* valide = g_utf8_make_valid(texte.data(), static_cast<gssize>(texte.size()));
    const gchar* fin = valide + std::strlen(valide);
    std::string resultat;
    for (const gchar* c = valide; c < fin; c = g_utf8_next_char(c)) {
        // Tested before adding, so a character is never split and the result may pass the bound:
        // with borne 3, "ééé" gives two é (4 bytes), then the ellipsis.
        if (resultat.size() >= borne) {
            resultat += "…";
            break;
        }
        const gunichar u = g_utf8_get_char(c);
        // Séparateurs de ligne et de paragraphe d'Unicode compris : aucun retour à la ligne.
        if (g_unichar_iscntrl(u) || u == 0x2028 || u == 0x2029) resultat += '?';
        else resultat.append(c, static_cast<size_t>(g_utf8_next_char(c) - c));
    }
    g_free(valide);
    return resultat;
}
