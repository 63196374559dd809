#include "Lancement/Lancer.h"

#include "Lancement/FileMaker.h"
#include "Plateforme/Reglages.h"
#include "Socle/Journal.h"
#include "Trousseau/Trousseau.h"

void lancer(ServicesLancer& services)
{
    ApplicationExterne& fm = services.fileMaker;
    const auto copie = choisirFileMaker(fm);
    if (!copie) {
        services.alerte(titreSansFileMaker, texteSansFileMaker);
        services.terminer(1);
        return;
    }
    // En marche, même en train de démarrer : la solution s'ouvre sans carte ni ticket.
    if (!fileMakerLance(fm).empty()) {
        noter("FileMaker déjà lancé : ouverture simple");
        ouvrirOrmiane(fm, *copie);
        services.terminer(0);
        return;
    }
    if (services.toucheAltTenue && services.toucheAltTenue()) {
        noter("touche ⌥ tenue : page de connexion");
        {
            Trousseau::Seance seance(services.trousseau, Trousseau::tempsVerbe);
            services.trousseau.poserTicket("refus");
        }
        ouvrirOrmiane(fm, *copie);
        services.terminer(0);
        return;
    }
    Trousseau::Lecture jeton;
    {
        Trousseau::Seance seance(services.trousseau, Trousseau::tempsVerbe);
        jeton = services.trousseau.lectureJeton();
    }
    bool parCode = false;
    if (jeton.echec) {
        // Un trousseau muet ne dit pas que le jeton manque : pas de réenrôlement sur un doute.
        noter("jeton illisible : carte d'empreinte");
    } else if (!jeton.texte) {
        noter("Mac sans jeton : carte d'enrôlement");
        parCode = true;
    }
    services.lancerCarte(DemandeLancement{*copie, parCode, Reglages::prenom(services.preferences), std::nullopt});
}
