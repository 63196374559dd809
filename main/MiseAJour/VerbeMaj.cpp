/*
 * Turns the outcome of an update check into a reply sent through the event loop. surFin is set
 * before verifier runs, because verifier can report immediately.
 */
#include "MiseAJour/VerbeMaj.h"

#include "MiseAJour/MiseAJour.h"
#include "Plateforme/Boucle.h"

namespace VerbeMaj {

Reponse reponseMaj(const std::string& issue)
{
    const std::string prefixe = "erreur";
    // "erreur demarrage" becomes "ERREUR demarrage": 7 skips the word and its space.
    if (issue.compare(0, prefixe.size(), prefixe) == 0)
        return {"ERREUR " + (issue.size() > 7 ? issue.substr(7) : std::string()), false};
    return {"OK " + issue, true};
}

void demarrerMaj(MiseAJour& miseAJour, Boucle& boucle, Repondeur repondre)
{
    // Pas d'icône ni de menu à retirer ici : le verbe n'ouvre aucune fenêtre.
    miseAJour.surFin = [&boucle, repondre](const std::string& issue) {
        const Reponse reponse = reponseMaj(issue);
        boucle.apres(delaiReponse, [repondre, reponse] { repondre(reponse.texte, reponse.succes); });
    };
    // Nothing cancels this timer, so repondre must tolerate a second call.
    boucle.apres(delaiMaximal, [repondre] { repondre("ERREUR delai", false); });
    miseAJour.verifier();
}

}  // namespace VerbeMaj
