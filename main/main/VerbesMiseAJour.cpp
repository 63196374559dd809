// Les verbes version et maj.
#include "MiseAJour/MiseAJour.h"
#include "MiseAJour/VerbeMaj.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/Plateforme.h"
#include "Socle/Processus.h"
#include "main/Verbes.h"

void verbeVersion() { repondre("OK " + MiseAJour::version(), true); }

void verbeMaj()
{
    auto& boucle = Plateforme::courante().boucle();
    VerbeMaj::demarrerMaj(MiseAJour::partagee(), boucle,
                          [](const std::string& reponse, bool succes) { repondre(reponse, succes); });
    boucle.tournerToujours();
    terminer(1);  // la boucle ne rend jamais la main ; si elle le faisait : échec, sans réponse
}
