#include "Socle/Processus.h"

#include "Socle/Fichiers.h"
#include "Socle/TextePropre.h"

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

std::string ligneReponse(const std::string& texte)
{
    // Un texte venu du dehors (version du paquet, message) ne coupe jamais la ligne en deux.
    if (texte.empty()) return "";
    return textePropre(texte) + '\n';
}

void repondre(const Reponse& reponse)
{
    // Sortie fermée : la réponse est perdue, le statut reste.
    const std::string ligne = ligneReponse(reponse.texte);
    if (!ligne.empty()) (void)ecrireTout(STDOUT_FILENO, ligne);
    terminer(reponse.succes ? 0 : 1);
}
