// Les verbes qui ne travaillent que sur le trousseau : empreinte, oublier, refuser.
#include "Plateforme/Hachage.h"
#include "Trousseau/Trousseau.h"
#include "Socle/Processus.h"
#include "main/Verbes.h"

void verbeEmpreinte()
{
    const auto jeton = Trousseau::courant().lireJeton();
    if (!jeton) repondre("ERREUR absent", false);
    repondre("OK " + sha256Hex(*jeton), true);
}

void verbeOublier()
{
    auto trousseau = Trousseau::courant();
    if (!trousseau.effacerJeton()) repondre("ERREUR trousseau", false);
    if (trousseau.lireJeton()) repondre("ERREUR trousseau", false);
    repondre("OK", true);
}

void verbeRefuser()
{
    Trousseau::courant().poserTicket("refus");
    repondre("OK", true);
}
