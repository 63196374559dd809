// SessionPam : le mot de passe du compte courant vérifié par PAM, service "pavoix"
// (resources/pam.d/pavoix ; sans ce fichier, PAM prend "other" comme d'habitude).
//
// verifierBloquant(motDePasse) : le nom de connexion de l'uid effectif, pam_authenticate puis
// pam_acct_mgmt ; true seulement si les deux réussissent ; false pour un texte vide et pour
// toute erreur. Le dialogue ne répond qu'aux demandes de mot de passe, avec le texte.
// verifier(motDePasse, rendu) : la même vérification sur un fil à elle ; le résultat revient
// sur le fil principal par Boucle::surPrincipal ; le tampon est effacé avant.
#pragma once

#include "Plateforme/Session.h"

class Boucle;

class SessionPam final : public Session {
public:
    explicit SessionPam(Boucle& boucle) : boucle_(boucle) {}
    void verifier(TamponSecret motDePasse, Rendu rendu) override;

    static bool verifierBloquant(const TamponSecret& motDePasse);

private:
    Boucle& boucle_;
};
