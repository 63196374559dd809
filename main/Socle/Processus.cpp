#include "Socle/Processus.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace {
std::vector<std::string> lus;

std::vector<std::function<void()>>& actionsDeFin()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}

void ecrireTout(int fd, std::string_view texte)
{
    while (!texte.empty()) {
        const ssize_t n = ::write(fd, texte.data(), texte.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // sortie fermée : la réponse est perdue, le statut reste
        texte.remove_prefix(static_cast<size_t>(n));
    }
}
}  // namespace

void lireArguments(int argc, char** argv)
{
    lus.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
}

const std::vector<std::string>& arguments() { return lus; }

std::vector<std::string> options()
{
    if (lus.size() < 2) return {};
    return {lus.begin() + 1, lus.end()};
}

void avantLaFin(std::function<void()> action) { actionsDeFin().push_back(std::move(action)); }

void terminer(int statut)
{
    auto actions = std::move(actionsDeFin());
    actionsDeFin().clear();
    for (auto& action : actions) action();
    // _exit : pas de destructeurs statiques pendant que des fils de GLib tournent encore.
    ::_exit(statut);
}

void repondre(std::string_view texte, bool succes)
{
    std::string ligne(texte);
    ligne += '\n';
    ecrireTout(STDOUT_FILENO, ligne);
    terminer(succes ? 0 : 1);
}
