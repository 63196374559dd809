// Session : la vérification du mot de passe du compte qui fait tourner le lanceur.
//
// Contrat :
// - verifier(motDePasse, rendu) : rend la main aussitôt ; la vérification se fait hors du
//   fil principal, puis `rendu` est appelé exactement une fois sur le fil principal, jamais
//   avant le retour de verifier, avec true seulement quand le texte est le mot de passe de
//   l'utilisateur courant. false pour un texte vide et pour toute erreur (service absent,
//   utilisateur inconnu, compte expiré…), sans détail. Le tampon est effacé après usage ;
//   le mot de passe n'est jamais noté au journal.
#pragma once

#include "Plateforme/TamponSecret.h"

#include <functional>

class Session {
public:
    using Rendu = std::function<void(bool accepte)>;

    virtual ~Session() = default;
    virtual void verifier(TamponSecret motDePasse, Rendu rendu) = 0;
};
