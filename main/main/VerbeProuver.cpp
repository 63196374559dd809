// prouver : avec un ticket en attente, la réponse vient du ticket ; sans ticket, la carte
// d'identification, qui n'existe pas encore dans cette version.
#include "main/Verbes.h"
#include "Lancement/Signaux.h"
#include "Plateforme/Plateforme.h"
#include "Socle/Journal.h"
#include "Socle/Options.h"
#include "Trousseau/Trousseau.h"

Reponse verbeProuver(const Options& options, Plateforme& plateforme)
{
    Signaux::Contexte c{plateforme.avis(), plateforme.boucle()};
    Trousseau trousseau(plateforme.trousseau(), plateforme.hasard());
    if (auto reponse = Signaux::prouverParTicket(c, trousseau, plateforme.preferences(), options.option("--prenom")))
        return *reponse;
    noter("verbe « prouver » indisponible dans cette version");
    return {"ERREUR commande", false};
}
