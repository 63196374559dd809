/*
 * Writes whole buffers to a descriptor and replaces files through a temporary one renamed over the
 * target. Errors travel as return values: once a step fails the following ones are skipped, except
 * closing the descriptor and removing the temporary.
 */
#include "Socle/Fichiers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ecrireTout(int fd, std::string_view octets)
{
    while (!octets.empty()) {
        const ssize_t n = ::write(fd, octets.data(), octets.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        octets.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

int remplacerFichier(const std::string& chemin, std::string_view contenu, const std::function<int(int fd)>& preparer,
                     const std::string& temporaire)
{
    const auto barre = chemin.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
    const std::string dossier = barre == std::string::npos ? "." : (barre == 0 ? "/" : chemin.substr(0, barre));
    const std::string nom = barre == std::string::npos ? chemin : chemin.substr(barre + 1);
    if (nom.empty()) return EINVAL;
    std::string temp = temporaire;
    int fd;
    if (temp.empty()) {
        temp = dossier + "/." + nom + ".XXXXXX";
        // mkstemp fills in the XXXXXX in place, so temp then holds the real name that rename and
        // unlink need.
        fd = ::mkstemp(temp.data());
    } else {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    // With O_EXCL an existing temporary fails here, before the unlink below, so it is left
    // untouched.
    if (fd < 0) return errno;
    int erreur = ecrireTout(fd, contenu);
    if (!erreur) erreur = preparer(fd);
    // Syncing must come before the rename, or a crash could leave the target name on incomplete
    // content.
    if (!erreur && ::fsync(fd) != 0) erreur = errno;
    if (::close(fd) != 0 && !erreur) erreur = errno;
    if (!erreur && ::rename(temp.c_str(), chemin.c_str()) != 0) erreur = errno;
    if (erreur) ::unlink(temp.c_str());
    return erreur;
}

int remplacerFichier(const std::string& chemin, std::string_view contenu, mode_t mode, const std::string& temporaire)
{
    return remplacerFichier(
        chemin, contenu, [mode](int fd) { return ::fchmod(fd, mode) == 0 ? 0 : errno; }, temporaire);
}
