// Les verbes qui ne travaillent que sur le trousseau : empreinte, oublier, refuser, enroler.
#include "Plateforme/Hachage.h"
#include "Plateforme/Plateforme.h"
#include "Trousseau/Trousseau.h"
#include "main/Options.h"
#include "main/Processus.h"
#include "main/Reglages.h"
#include "main/Verbes.h"

namespace {
// Le Mac vient d'être enrôlé : l'avis part avec les signaux de la session.
void annoncerEnrolement() {}
}  // namespace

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

void verbeEnroler()
{
    const auto jeton = Trousseau::courant().creerJeton();
    if (!jeton) repondre("ERREUR trousseau", false);
    Reglages::retenirPrenom(Plateforme::courante().preferences(), option("--prenom", options()));
    annoncerEnrolement();
    repondre("OK " + *jeton, true);
}
