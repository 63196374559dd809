// Verbes dont le flux n'existe pas encore dans cette version : ils le disent au journal et
// finissent en échec, sans réponse trompeuse.
#include "main/Verbes.h"
#include "Socle/Journal.h"

#include <string>

namespace {
Reponse indisponible(const char* verbe, bool sansReponse = false)
{
    noter(std::string("verbe « ") + verbe + " » indisponible dans cette version");
    if (sansReponse) return {"", false};
    return {"ERREUR commande", false};
}
}  // namespace

// --- Lancement
Reponse verbeLancer(const Options&, Plateforme&) { return indisponible("lancer", true); }
