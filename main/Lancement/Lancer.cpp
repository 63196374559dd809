/*
 * Goes through the possible launch situations in order, and the first that applies ends the launch
 * with its own status. Only when none applies does the card open, with the token's reading
 * deciding which form it takes. The order matters: FileMaker must be looked for before the card,
 * which may itself start it hidden.
 */
#include "Lancement/Lancer.h"

#include "Lancement/FileMaker.h"
#include "Plateforme/Reglages.h"
#include "Socle/Journal.h"
#include "Trousseau/Trousseau.h"

void lancer(ServicesLancer& services)
{
    if (services.place && !services.place->prendre()) {
        if (services.ramenerAutre) services.ramenerAutre();
        noter("lancement déjà en cours : carte ramenée au premier plan");
        services.terminer(0);
        return;
    }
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
    std::function<Trousseau::Lecture()> attendreJeton;
    if (services.lireJetonEnFond) attendreJeton = services.lireJetonEnFond();
    // Noted before the fallback fills attendreJeton, after which the two cases could not be told
    // apart. An empty function returned by the service counts as no background reading.
    const bool enFond = static_cast<bool>(attendreJeton);
    if (!enFond) {
        // Nothing is read until this is called, so with the Alt key held the fallback never
        // touches the token.
        attendreJeton = [&services] {
            Trousseau::Seance seance(services.trousseau, Trousseau::tempsVerbe);
            return services.trousseau.lectureJeton();
        };
    }
    if (services.toucheAltTenue && services.toucheAltTenue()) {
        noter("touche ⌥ tenue : page de connexion");
        if (enFond) (void)attendreJeton();  // le trousseau libéré avant d'écrire
        {
            Trousseau::Seance seance(services.trousseau, Trousseau::tempsVerbe);
            services.trousseau.poserTicket("refus");
        }
        ouvrirOrmiane(fm, *copie);
        services.terminer(0);
        return;
    }
    if (services.preparerCarte) services.preparerCarte();
    const Trousseau::Lecture jeton = attendreJeton();
    bool parCode = false;
    // Three outcomes: a failed reading keeps parCode false, a successful reading without text sets
    // it to true, and a token found leaves it false with no journal line.
    if (jeton.echec) {
        // Un trousseau muet ne dit pas que le jeton manque : pas de réenrôlement sur un doute.
        noter("jeton illisible : carte d'empreinte");
    } else if (!jeton.texte) {
        noter("Mac sans jeton : carte d'enrôlement");
        parCode = true;
    }
    services.lancerCarte(DemandeLancement{*copie, parCode, Reglages::prenom(services.preferences), std::nullopt});
}
