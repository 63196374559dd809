/*
 * Decodes base64 only after checking the text's length, alphabet and padding against the expected
 * byte count.
 */
#include "MiseAJour/moteur/Base64.h"

#include <glib.h>

std::optional<std::string> decoderBase64(std::string_view texte, size_t octets)
{
    // For 64 bytes: (64 + 2) / 3 * 4 = 88 characters, of which the last 2 are padding.
    if (octets == 0 || texte.size() != (octets + 2) / 3 * 4) return std::nullopt;
    const size_t remplissage = (3 - octets % 3) % 3;
    for (size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        const bool lettre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                            || c == '+' || c == '/';
        // '=' is required in the padding positions and refused everywhere before them.
        if (i >= texte.size() - remplissage ? c != '=' : !lettre) return std::nullopt;
    }
    // g_base64_decode tolère des caractères étrangers : le texte vient d'être contrôlé.
    const std::string copie(texte);
    gsize taille = 0;
    guchar* brut = g_base64_decode(copie.c_str(), &taille);
    std::optional<std::string> resultat;
    if (taille == octets) resultat.emplace(reinterpret_cast<const char*>(brut), taille);
    g_free(brut);
    return resultat;
}
