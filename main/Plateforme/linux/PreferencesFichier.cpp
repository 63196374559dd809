#include "Plateforme/linux/PreferencesFichier.h"

#include "Socle/Constantes.h"
#include "Socle/Journal.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* groupe = "preferences";

struct FichierCles {
    GKeyFile* cles = g_key_file_new();
    ~FichierCles() { g_key_file_unref(cles); }
};

struct Descripteur {
    int fd;
    ~Descripteur()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Charge le fichier : true s'il est lu ou absent (vide alors), false s'il ne se lit pas.
// Jamais d'attente : ouvert sans blocage, et seul un fichier ordinaire de taille raisonnable
// est lu (un tube nommé bloquerait la lecture, un fichier énorme la ferait durer).
bool charger(const std::string& chemin, GKeyFile* cles, std::string& erreurTexte)
{
    const Descripteur f{::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (f.fd < 0) {
        if (errno == ENOENT) return true;
        erreurTexte = std::strerror(errno);
        return false;
    }
    struct stat etat {};
    if (::fstat(f.fd, &etat) != 0) {
        erreurTexte = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(etat.st_mode)) {
        erreurTexte = "pas un fichier ordinaire";
        return false;
    }
    const std::string tropGrand = "plus de " + std::to_string(PreferencesFichier::tailleMaximale) + " octets";
    if (static_cast<std::uintmax_t>(etat.st_size) > PreferencesFichier::tailleMaximale) {
        erreurTexte = tropGrand;
        return false;
    }
    std::string contenu(static_cast<size_t>(etat.st_size) + 1, '\0');
    size_t lu = 0;
    for (;;) {
        if (lu == contenu.size()) {
            // Le fichier a grandi depuis fstat : la borne vaut aussi pour ce qui est lu.
            if (contenu.size() > PreferencesFichier::tailleMaximale) break;
            contenu.resize(PreferencesFichier::tailleMaximale + 1);
        }
        const ssize_t n = ::read(f.fd, contenu.data() + lu, contenu.size() - lu);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            erreurTexte = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        lu += static_cast<size_t>(n);
    }
    if (lu > PreferencesFichier::tailleMaximale) {
        erreurTexte = tropGrand;
        return false;
    }
    GError* erreur = nullptr;
    if (g_key_file_load_from_data(cles, contenu.data(), lu,
                                  static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS), &erreur))
        return true;
    erreurTexte = erreur->message;
    g_error_free(erreur);
    return false;
}

// Prend le verrou en l'attendant au plus attenteVerrou : 0, EWOULDBLOCK s'il est resté
// tenu ailleurs (processus arrêté ou bloqué), ou une autre erreur.
// flock n'a pas de délai : l'attente bloquante se fait dans un fil à part, sur un double du
// descripteur. Bloquer plutôt que sonder garde aux écrivains qui attendent leur tour : celui
// qui vient de rendre le verrou ne le reprend pas avant eux.
int prendreVerrou(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;

    struct Attente {
        std::mutex garde;
        std::condition_variable repondu;
        bool fini = false;
        int erreur = 0;
    };
    auto attente = std::make_shared<Attente>();
    const int double_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (double_ < 0) return errno;
    try {
        std::thread([attente, double_] {
            int erreur = 0;
            while (::flock(double_, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    erreur = errno;
                    break;
                }
            }
            // Le verrou reste à fd ; si l'appelant a déjà renoncé et fermé fd, il est rendu ici.
            ::close(double_);
            const std::lock_guard<std::mutex> g(attente->garde);
            attente->fini = true;
            attente->erreur = erreur;
            attente->repondu.notify_one();
        }).detach();
    } catch (const std::system_error& e) {
        ::close(double_);
        return e.code().value();
    }
    std::unique_lock<std::mutex> g(attente->garde);
    if (!attente->repondu.wait_for(g, PreferencesFichier::attenteVerrou, [&] { return attente->fini; }))
        return EWOULDBLOCK;  // le fil rendra le verrou s'il l'obtient après que l'appelant a fermé fd
    return attente->erreur;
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
    if (!charger(chemin_, fichier.cles, erreurTexte)) {
        if (!illisibleSignale_) noter("préférences illisibles (" + erreurTexte + ") : valeurs par défaut");
        illisibleSignale_ = true;
        return std::nullopt;
    }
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
    const int verrou = ::open(cheminVerrou.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    const int pris = verrou < 0 ? -1 : prendreVerrou(verrou);
    if (pris != 0) {
        if (verrou >= 0) ::close(verrou);
        noter(pris == EWOULDBLOCK ? "préférences non enregistrées : verrou tenu ailleurs depuis plus d'une seconde"
                                  : "préférences non enregistrées : verrou impossible");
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
