/*
 * Starts child processes without a shell and collects them without blocking. Both launch functions
 * go through lancer and differ only in which standard streams are silenced. The pid they return is
 * meant for enfantFini, which reaps the child once it has ended.
 */
#include "Socle/Enfant.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

std::optional<std::string> executablePropre()
{
    char chemin[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    if (n <= 0) return std::nullopt;
    std::string texte(chemin, static_cast<size_t>(n));
    // Un exécutable remplacé pendant que le processus tourne : le lien le dit supprimé.
    if (texte.ends_with(" (deleted)") || ::access(texte.c_str(), X_OK) != 0) return std::nullopt;
    return texte;
}

namespace {
// Les flux standard 0 à 2 mis sur /dev/null quand `muets` les nomme, hérités sinon.
pid_t lancer(const std::string& chemin, const std::vector<std::string>& arguments, const bool (&muets)[3])
{
    // The array borrows the characters of chemin and arguments, which outlive the call;
    // posix_spawn needs the final null pointer to find its end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(chemin.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    bool pret = true;
    for (int fd = 0; fd <= 2; ++fd)
        if (muets[fd])
            pret = pret && posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0) == 0;
    pid_t pid = -1;
    // posix_spawn returns its error directly, and pid has no defined content after a failure,
    // hence the reset to -1.
    if (!pret || posix_spawn(&pid, chemin.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
}  // namespace

pid_t lancerEnfant(const std::string& chemin, const std::vector<std::string>& arguments)
{
    return lancer(chemin, arguments, {true, true, true});
}

pid_t lancerOutil(const std::string& chemin, const std::vector<std::string>& arguments)
{
    return lancer(chemin, arguments, {false, true, false});
}

bool enfantFini(pid_t pid)
{
    // waitpid reads 0 or a negative pid as a group or any child; this guard also makes the -1 of a
    // failed launch count as finished.
    if (pid <= 0) return true;
    int statut = 0;
    pid_t r;
    do r = ::waitpid(pid, &statut, WNOHANG);
    while (r < 0 && errno == EINTR);
    // 0 means still running; the pid means just reaped, and an error such as ECHILD also counts as
    // finished.
    return r != 0;
}
