#include "Carte/EcritureFichier.h"

#include "Socle/Fichiers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Écrit à travers le chemin, sans le remplacer (périphérique, tube, ou repli en place).
bool ecrireEnPlace(const std::string& chemin, std::string_view octets, int drapeaux)
{
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | drapeaux);
    if (fd < 0) return false;
    const bool ok = ecrireTout(fd, octets) == 0;
    return ::close(fd) == 0 && ok;
}

// La cible d'un lien qui ne mène à rien : suivie maillon par maillon (un lien relatif part du
// dossier du lien). Vide si la chaîne boucle ou ne se lit pas.
std::string bout(std::string chemin)
{
    for (int i = 0; i < 40; ++i) {
        struct stat s {};
        if (::lstat(chemin.c_str(), &s) != 0) return errno == ENOENT ? chemin : std::string();
        if (!S_ISLNK(s.st_mode)) return chemin;
        char lu[PATH_MAX];
        const ssize_t n = ::readlink(chemin.c_str(), lu, sizeof lu);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof lu) return {};
        const std::string cible(lu, static_cast<size_t>(n));
        const auto barre = chemin.rfind('/');
        chemin = cible.front() == '/' || barre == std::string::npos ? cible : chemin.substr(0, barre + 1) + cible;
    }
    return {};
}

// Remplace (ou crée) le fichier ordinaire `cible` par un temporaire renommé. `existant` : le
// fichier remplacé, dont le mode et le propriétaire passent au nouveau.
bool remplacer(const std::string& cible, std::string_view octets, const struct stat* existant)
{
    const int issue = remplacerFichier(cible, octets, [existant](int fd) -> int {
        if (!existant) {
            // Une image nouvelle suit le masque de l'utilisateur.
            const mode_t masque = ::umask(0);
            ::umask(masque);
            return ::fchmod(fd, 0666 & ~masque) == 0 ? 0 : errno;
        }
        // Le propriétaire d'abord : changer de propriétaire efface les bits setuid et setgid.
        struct stat t {};
        if (::fstat(fd, &t) != 0) return errno;
        if ((t.st_uid != existant->st_uid || t.st_gid != existant->st_gid)
            && ::fchown(fd, existant->st_uid, existant->st_gid) != 0)
            return renoncement;
        return ::fchmod(fd, existant->st_mode & 07777) == 0 ? 0 : errno;
    });
    // Un fichier d'un autre propriétaire qu'on ne peut lui rendre : réécrit en place.
    if (issue == renoncement) return ecrireEnPlace(cible, octets, O_TRUNC);
    return issue == 0;
}
}  // namespace

bool ecrireFichier(const std::string& chemin, std::string_view octets)
{
    if (chemin.empty() || octets.empty()) return false;
    struct stat vu {};
    if (::stat(chemin.c_str(), &vu) != 0) {
        if (errno != ENOENT) return false;
        // Rien au bout du chemin (ou un lien qui ne mène à rien) : le fichier est créé là
        // où mène le chemin.
        const std::string cible = bout(chemin);
        return !cible.empty() && remplacer(cible, octets, nullptr);
    }
    if (S_ISDIR(vu.st_mode)) return false;
    if (!S_ISREG(vu.st_mode)) return ecrireEnPlace(chemin, octets, 0);

    // Un fichier ordinaire, peut-être au bout de liens : remplacé sous son vrai nom, les liens
    // restent. Si le nom résolu ne désigne pas le même fichier (lien magique de /proc vers un
    // fichier effacé…), écrit à travers le chemin.
    struct stat lien {};
    if (::lstat(chemin.c_str(), &lien) != 0) return false;
    std::string cible = chemin;
    if (S_ISLNK(lien.st_mode)) {
        char* resolu = ::realpath(chemin.c_str(), nullptr);
        struct stat r {};
        const bool meme = resolu && ::stat(resolu, &r) == 0 && r.st_dev == vu.st_dev && r.st_ino == vu.st_ino;
        if (resolu) cible = resolu;
        std::free(resolu);
        if (!meme) return ecrireEnPlace(chemin, octets, O_TRUNC);
    }
    return remplacer(cible, octets, &vu);
}
