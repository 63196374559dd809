// ApplicationExterne : une application extérieure au lanceur (FileMaker Pro), connue par
// son identifiant. L'objet est lié à un identifiant et ne garde aucun état : chaque appel
// décide de ce qu'il trouve à cet instant.
//
// Contrat :
// - copies() : les copies installées, dans l'ordre où le système les donne, chacune une
//   fois ; une copie est désignée par un texte opaque (sur Linux, le chemin de son entrée
//   de bureau). Vide quand aucune n'est installée.
// - version(copie) : le texte de version de la copie, lu à chaque appel ; "0" quand la copie
//   est illisible ou ne porte pas de version.
// - lancees() : les copies en marche pour l'utilisateur courant dans sa session, dans l'ordre du système ;
//   une copie qui démarre encore en fait partie.
// - lancementFini(l) : true quand cette copie en marche a fini de démarrer ; false quand
//   elle démarre encore ou n'existe plus.
// - demarrerCache(copie) : démarre la copie sans l'amener au premier plan (cachée quand le
//   système le permet), sans attendre qu'elle ait démarré. false quand le démarrage n'a pas
//   pu être demandé (l'implantation écrit la raison sur la sortie d'erreur, comme le ferait
//   l'outil de lancement du système).
// - ouvrir(copie, adresse) : remet l'adresse à la copie (démarrée au besoin) ; revient quand
//   le lanceur du système a fini sa propre étape de démarrage, sans attendre l'application.
//   false quand l'ouverture n'a pas pu être demandée (raison sur la sortie d'erreur).
// - quitter(l) : demande à cette copie de quitter (une demande normale, pas forcée) ; sans
//   effet quand elle n'existe plus.
// - activer() : amène l'application en marche au premier plan avec toutes ses fenêtres ;
//   rien quand elle ne répond pas à cette demande.
// Toutes les opérations s'exécutent sur le fil principal et reviennent vite (appels bornés).
#pragma once

#include <string>
#include <vector>

class ApplicationExterne {
public:
    struct Lancee {
        int pid = 0;
        bool operator==(const Lancee&) const = default;
    };

    virtual ~ApplicationExterne() = default;
    virtual std::vector<std::string> copies() = 0;
    virtual std::string version(const std::string& copie) = 0;
    virtual std::vector<Lancee> lancees() = 0;
    virtual bool lancementFini(const Lancee& lancee) = 0;
    virtual bool demarrerCache(const std::string& copie) = 0;
    virtual bool ouvrir(const std::string& copie, const std::string& adresse) = 0;
    virtual void quitter(const Lancee& lancee) = 0;
    virtual void activer() = 0;
};
