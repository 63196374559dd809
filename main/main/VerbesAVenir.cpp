// Verbes dont le flux n'existe pas encore dans cette version : ils le disent au journal et
// finissent en échec, sans réponse trompeuse.
#include "Socle/Journal.h"
#include "Socle/Processus.h"
#include "main/Verbes.h"

#include <string>

namespace {
[[noreturn]] void indisponible(const char* verbe, bool sansReponse = false)
{
    noter(std::string("verbe « ") + verbe + " » indisponible dans cette version");
    if (sansReponse) terminer(1);
    repondre("ERREUR commande", false);
}
}  // namespace

// --- Identification hors lancement
void verbeEssai() { indisponible("essai"); }

// --- Identification hors lancement
void verbeRideau() { indisponible("rideau", true); }

// --- Lancement
void verbeLancer() { indisponible("lancer", true); }

