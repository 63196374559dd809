// prouver : avec un ticket en attente, la réponse vient du ticket ; sans ticket, la carte
// d'identification, qui n'existe pas encore dans cette version.
#include "Lancement/Signaux.h"
#include "Plateforme/Plateforme.h"
#include "Trousseau/Trousseau.h"
#include "Socle/Journal.h"
#include "Socle/Options.h"
#include "Socle/Processus.h"
#include "main/Verbes.h"

void verbeProuver()
{
    auto c = Signaux::Contexte::courants();
    auto trousseau = Trousseau::courant();
    if (const auto reponse = Signaux::prouverParTicket(c, trousseau, Plateforme::courante().preferences(),
                                                       option("--prenom", options())))
        repondre(reponse->texte, reponse->succes);
    noter("verbe « prouver » indisponible dans cette version");
    repondre("ERREUR commande", false);
}
