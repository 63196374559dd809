#include "Socle/Constantes.h"
#include "Socle/Journal.h"
#include "Socle/Processus.h"
#include "main/Verbes.h"
#include "Plateforme/linux/InstallationMaj.h"
#include "Plateforme/linux/PlateformeLinux.h"

#include <csignal>

int main(int argc, char** argv)
{
    // Une sortie fermée par le lecteur ne doit pas tuer le processus.
    std::signal(SIGPIPE, SIG_IGN);
    (void)Journal::debutJournal();
    lireArguments(argc, argv);
    // Une mise à jour interrompue en plein remplacement s'achève avant tout usage du programme.
    InstallationMaj::reprendreInstallation();

    static PlateformeLinux plateforme;
    Plateforme::installer(&plateforme);

    if (arguments().empty()) verbeLancer();
    if (const Verbe verbe = trouverVerbe(arguments().front().c_str())) verbe();
    repondre("ERREUR commande", false);
}
