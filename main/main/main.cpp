#include "main/Verbes.h"
#include "Plateforme/linux/InstallationMaj.h"
#include "Plateforme/linux/PlateformeLinux.h"
#include "Socle/Journal.h"
#include "Socle/Options.h"
#include "Socle/Processus.h"

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Une sortie fermée par le lecteur ne doit pas tuer le processus.
    std::signal(SIGPIPE, SIG_IGN);
    (void)Journal::debutJournal();
    const Options options = Options::lire(argc, argv, [](const char* nom) -> const char* { return std::getenv(nom); });
    // Une mise à jour interrompue en plein remplacement s'achève avant tout usage du programme.
    InstallationMaj::reprendreInstallation();

    // Statique : les actions de fin (avantLaFin) s'en servent jusqu'à la sortie.
    static PlateformeLinux plateforme;
    repondre(executer(options, plateforme));
}
