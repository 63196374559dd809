/*
 * Fills the whole buffer from getrandom, or returns false.
 */
#include "Plateforme/linux/HasardSysteme.h"

#include <cerrno>
#include <sys/random.h>

bool HasardSysteme::remplir(unsigned char* tampon, std::size_t taille)
{
    std::size_t lus = 0;
    while (lus < taille) {
        // May return fewer bytes than asked: the next turn resumes at lus.
        const ssize_t n = ::getrandom(tampon + lus, taille - lus, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        lus += static_cast<std::size_t>(n);
    }
    return true;
}
