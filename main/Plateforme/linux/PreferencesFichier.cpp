#include "Plateforme/linux/PreferencesFichier.h"

#include "Socle/Constantes.h"
#include "Socle/Journal.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr const char* groupe = "preferences";

struct FichierCles {
    GKeyFile* cles = g_key_file_new();
    ~FichierCles() { g_key_file_unref(cles); }
};

// Charge le fichier : true s'il est lu ou absent (vide alors), false s'il ne se lit pas.
bool charger(const std::string& chemin, GKeyFile* cles, std::string& erreurTexte)
{
    GError* erreur = nullptr;
    if (g_key_file_load_from_file(cles, chemin.c_str(), static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                  &erreur)) return true;
    const bool absent = g_error_matches(erreur, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    erreurTexte = erreur->message;
    g_error_free(erreur);
    return absent;
}
}  // namespace

PreferencesFichier::PreferencesFichier()
    : chemin_(std::string(g_get_user_config_dir()) + "/" + Constantes::service + "/preferences.ini")
{
}

PreferencesFichier::PreferencesFichier(std::string chemin) : chemin_(std::move(chemin)) {}

std::optional<std::string> PreferencesFichier::texte(const std::string& cle)
{
    FichierCles fichier;
    std::string erreurTexte;
    if (!charger(chemin_, fichier.cles, erreurTexte)) return std::nullopt;
    gchar* valeur = g_key_file_get_string(fichier.cles, groupe, cle.c_str(), nullptr);
    // Une valeur rangée mais mal échappée reste une valeur : on la lit telle quelle (un
    // texte qui n'est pas un nombre vaut alors 0, pas la valeur par défaut).
    if (!valeur) valeur = g_key_file_get_value(fichier.cles, groupe, cle.c_str(), nullptr);
    if (!valeur) return std::nullopt;
    std::string resultat(valeur);
    g_free(valeur);
    return resultat;
}

bool PreferencesFichier::ecrire(const std::string& cle, const std::string& valeur)
{
    gchar* dossier = g_path_get_dirname(chemin_.c_str());
    const bool dossierPret = g_mkdir_with_parents(dossier, 0700) == 0;
    g_free(dossier);
    if (!dossierPret) {
        noter("préférences non enregistrées : dossier impossible à créer");
        return false;
    }

    // Le verrou vit à côté du fichier : le fichier lui-même est remplacé à chaque écriture.
    const std::string cheminVerrou = chemin_ + ".verrou";
    const int verrou = ::open(cheminVerrou.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (verrou < 0 || ::flock(verrou, LOCK_EX) != 0) {
        if (verrou >= 0) ::close(verrou);
        noter("préférences non enregistrées : verrou impossible");
        return false;
    }

    bool ecrit = false;
    FichierCles fichier;
    std::string erreurTexte;
    if (!charger(chemin_, fichier.cles, erreurTexte)) {
        noter("préférences non enregistrées : fichier illisible (" + erreurTexte + ")");
    } else {
        g_key_file_set_string(fichier.cles, groupe, cle.c_str(), valeur.c_str());
        GError* erreur = nullptr;
        // g_key_file_save_to_file écrit un temporaire puis le renomme.
        ecrit = g_key_file_save_to_file(fichier.cles, chemin_.c_str(), &erreur);
        if (!ecrit) {
            noter(std::string("préférences non enregistrées : ") + erreur->message);
            g_error_free(erreur);
        }
    }
    ::flock(verrou, LOCK_UN);
    ::close(verrou);
    return ecrit;
}
