/*
 * Hashes the bytes in one pass with a GChecksum.
 */
#include "Plateforme/linux/HachageGlib.h"

#include <glib.h>

std::string HachageGlib::sha256Hex(std::string_view octets)
{
    GChecksum* somme = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(somme, reinterpret_cast<const guchar*>(octets.data()),
                      static_cast<gssize>(octets.size()));
    // GLib owns this string, so it is copied before the checksum is freed.
    std::string texte = g_checksum_get_string(somme);  // déjà en hexadécimal minuscule
    g_checksum_free(somme);
    return texte;
}
