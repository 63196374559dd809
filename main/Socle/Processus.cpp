#include "Socle/Processus.h"

#include "Socle/Fichiers.h"

#include <unistd.h>

#include <vector>

namespace {
std::vector<std::function<void()>>& actionsDeFin()
{
    static std::vector<std::function<void()>> actions;
    return actions;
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
    // Sortie fermée : la réponse est perdue, le statut reste.
    if (!reponse.texte.empty()) (void)ecrireTout(STDOUT_FILENO, reponse.texte + '\n');
    terminer(reponse.succes ? 0 : 1);
}
