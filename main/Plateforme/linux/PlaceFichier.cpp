/*
 * Holds the launch slot through an open descriptor: prendre() tries an exclusive flock without
 * waiting and keeps the descriptor in fd_, and closing it in the destructor gives the lock back.
 */
#include "Plateforme/linux/PlaceFichier.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

PlaceFichier::PlaceFichier(std::string chemin) : chemin_(std::move(chemin)) {}

PlaceFichier::~PlaceFichier()
{
    if (fd_ >= 0) ::close(fd_);
}

std::string PlaceFichier::cheminParDefaut()
{
    const char* execution = std::getenv("XDG_RUNTIME_DIR");
    std::string dossier = execution && *execution ? execution : g_get_user_cache_dir();
    // Le cache peut ne pas exister encore ; le dossier d'exécution existe toujours.
    if (!(execution && *execution)) (void)g_mkdir_with_parents(dossier.c_str(), 0700);
    return dossier + "/" + nomFichier;
}

bool PlaceFichier::prendre()
{
    // A second open would carry its own lock and collide with the one this object already holds.
    if (fd_ >= 0) return true;
    int fd;
    do fd = ::open(chemin_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return true;  // rien pour savoir : pas d'exclusion
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0) {
        fd_ = fd;
        return true;
    }
    // Read before close, which may change errno. Only EWOULDBLOCK yields false; after ENOLCK, for
    // example, the result is true.
    const bool tenue = errno == EWOULDBLOCK;
    ::close(fd);
    return !tenue;
}
