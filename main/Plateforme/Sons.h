// Sons : les deux sons de réponse de la carte.
//
// Contrat : reussite() et refus() lancent leur son et rendent la main aussitôt, sur le fil
// principal. Un son en cours n'est jamais coupé par le suivant. Sans son disponible (ni
// fichier, ni thème, ni serveur de son), rien ne joue et rien n'est signalé : l'appel ne
// bloque pas et n'échoue pas.
#pragma once

class Sons {
public:
    virtual ~Sons() = default;
    virtual void reussite() = 0;
    virtual void refus() = 0;
};
