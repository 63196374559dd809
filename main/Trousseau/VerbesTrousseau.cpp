// Les verbes qui ne travaillent que sur le trousseau : empreinte, oublier, refuser.
#include "Plateforme/Hachage.h"
#include "Trousseau/Trousseau.h"
#include "main/Processus.h"
#include "main/Verbes.h"

// Chaque verbe fait tout son travail du trousseau dans une séance : une seule échéance.

void verbeEmpreinte()
{
    auto trousseau = Trousseau::courant();
    Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
    const auto jeton = trousseau.lireJeton();
    if (!jeton) repondre("ERREUR absent", false);
    repondre("OK " + sha256Hex(*jeton), true);
}

void verbeOublier()
{
    auto trousseau = Trousseau::courant();
    Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
    if (!trousseau.effacerJeton()) repondre("ERREUR trousseau", false);
    if (trousseau.lireJeton()) repondre("ERREUR trousseau", false);
    repondre("OK", true);
}

void verbeRefuser()
{
    auto trousseau = Trousseau::courant();
    Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
    trousseau.poserTicket("refus");
    repondre("OK", true);
}
