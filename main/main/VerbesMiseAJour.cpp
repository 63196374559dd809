// Les verbes version et maj.
#include "main/Verbes.h"
#include "MiseAJour/MiseAJour.h"
#include "MiseAJour/VerbeMaj.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/Plateforme.h"

Reponse verbeVersion(const Options&, Plateforme& plateforme)
{
    return {"OK " + MiseAJour::version(plateforme.infoPaquet()), true};
}

Reponse verbeMaj(const Options&, Plateforme& plateforme)
{
    auto& boucle = plateforme.boucle();
    MiseAJour miseAJour(plateforme.cadreMiseAJour(), plateforme.infoPaquet());
    VerbeMaj::demarrerMaj(miseAJour, boucle,
                          [](const std::string& texte, bool succes) { repondre({texte, succes}); });
    boucle.tournerToujours();
    return {"", false};  // la boucle ne rend jamais la main ; si elle le faisait : échec, sans réponse
}
