/*
 * Asks the password database for the effective uid's entry.
 */
#include "Plateforme/linux/Utilisateur.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string nomUtilisateur()
{
    passwd entree{};
    passwd* trouve = nullptr;
    std::vector<char> tampon(16384);
    if (getpwuid_r(geteuid(), &entree, tampon.data(), tampon.size(), &trouve) != 0 || !trouve) return {};
    // pw_name points into tampon, hence the returned copy.
    return trouve->pw_name ? trouve->pw_name : "";
}
