#include "Socle/Processus.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include <vector>

namespace {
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

void avantLaFin(std::function<void()> action) { actionsDeFin().push_back(std::move(action)); }

void terminer(int statut)
{
    auto actions = std::move(actionsDeFin());
    actionsDeFin().clear();
    for (auto& action : actions) action();
    // _exit : pas de destructeurs statiques pendant que des fils de GLib tournent encore.
    ::_exit(statut);
}

void repondre(const Reponse& reponse)
{
    if (!reponse.texte.empty()) ecrireTout(STDOUT_FILENO, reponse.texte + '\n');
    terminer(reponse.succes ? 0 : 1);
}
