/*
 * Reads one group of a key file into a dictionary on first request and serves the cached result
 * afterwards.
 */
#include "Plateforme/linux/InfoPaquetFichier.h"

#include "Socle/Emplacements.h"

#include <glib.h>

InfoPaquetFichier::InfoPaquetFichier() : chemin_(cheminRessource("Info")) {}

InfoPaquetFichier::InfoPaquetFichier(std::optional<std::string> chemin) : chemin_(std::move(chemin)) {}

std::optional<InfoPaquet::Dictionnaire> InfoPaquetFichier::dictionnaire() const
{
    // lu_ is separate from valeurs_ so that a failed read, or an absent path, is remembered too
    // and not retried.
    if (!lu_) {
        valeurs_ = chemin_ ? lire(*chemin_) : std::nullopt;
        lu_ = true;
    }
    return valeurs_;
}

std::optional<InfoPaquet::Dictionnaire> InfoPaquetFichier::lire(const std::string& chemin)
{
    GKeyFile* cles = g_key_file_new();
    std::optional<Dictionnaire> resultat;
    if (g_key_file_load_from_file(cles, chemin.c_str(), G_KEY_FILE_NONE, nullptr)) {
        // A file that loads but lacks the group gives an empty dictionary, not nullopt: noms is
        // then null and the loop does not run.
        resultat.emplace();
        gsize nombre = 0;
        gchar** noms = g_key_file_get_keys(cles, groupeFichier, &nombre, nullptr);
        for (gsize i = 0; noms && i < nombre; ++i) {
            // Une valeur qui n'est pas de l'UTF-8 n'est pas un texte : elle ne figure pas.
            if (gchar* valeur = g_key_file_get_string(cles, groupeFichier, noms[i], nullptr)) {
                (*resultat)[noms[i]] = valeur;
                g_free(valeur);
            }
        }
        g_strfreev(noms);
    }
    g_key_file_free(cles);
    return resultat;
}
