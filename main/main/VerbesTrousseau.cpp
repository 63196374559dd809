// Les verbes qui ne travaillent que sur le trousseau : empreinte, oublier, refuser.
// Chacun fait tout son travail du trousseau dans une séance : une seule échéance.
#include "main/Verbes.h"
#include "Plateforme/Hachage.h"
#include "Plateforme/Plateforme.h"
#include "Trousseau/Trousseau.h"

Reponse verbeEmpreinte(const Options&, Plateforme& plateforme)
{
    Trousseau trousseau(plateforme.trousseau(), plateforme.hasard());
    Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
    const auto jeton = trousseau.lireJeton();
    if (!jeton) return {"ERREUR absent", false};
    return {"OK " + plateforme.hachage().sha256Hex(*jeton), true};
}

Reponse verbeOublier(const Options&, Plateforme& plateforme)
{
    Trousseau trousseau(plateforme.trousseau(), plateforme.hasard());
    Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
    if (!trousseau.effacerJeton()) return {"ERREUR trousseau", false};
    if (trousseau.lireJeton()) return {"ERREUR trousseau", false};
    return {"OK", true};
}

Reponse verbeRefuser(const Options&, Plateforme& plateforme)
{
    Trousseau trousseau(plateforme.trousseau(), plateforme.hasard());
    Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
    trousseau.poserTicket("refus");
    return {"OK", true};
}
