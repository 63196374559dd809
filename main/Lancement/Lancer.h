// Lancer : le lancement (verbe « lancer », ou aucun verbe). Décide de ce qu'il trouve à
// l'instant, sans état ni option :
// 0. un autre lancement de la session en cours (sa place tenue) : il ramène sa carte au premier
//    plan (avisPremierPlan), journal "lancement déjà en cours : carte ramenée au premier plan",
//    statut 0, sans rien ouvrir ni quitter. La place prise ici est tenue jusqu'à la fin du
//    processus, avant tout le reste (un FileMaker caché d'un autre lancement n'est pas
//    « déjà lancé ») ;
// 1. aucune copie de FileMaker : l'alerte « FileMaker Pro est introuvable », puis statut 1 ;
// 2. FileMaker déjà en marche (même en train de démarrer) : ouverture simple, statut 0 ;
// 3. la touche Alt tenue : ticket "refus", ouverture, statut 0 ;
// 4. sinon la carte (lancerCarte), sur la saisie du code quand ce poste n'a pas de jeton ; elle
//    se prépare (preparerCarte, rien à l'écran) pendant que le jeton se lit.
//    Un trousseau qui n'a pas pu répondre ne vaut pas l'absence du jeton : la carte
//    d'empreinte (la solution demande le code si ce poste lui est inconnu).
// Le trousseau (ticket "refus", lecture du jeton) travaille sous une séance de
// Trousseau::tempsVerbe : le lancement ne reste jamais pendu à un trousseau muet.
// Aucune ligne de réponse n'est écrite.
#pragma once

#include "Lancement/LancerCarte.h"
#include "Plateforme/PlaceLancement.h"
#include "Trousseau/Trousseau.h"

#include <functional>
#include <string>

struct ServicesLancer {
    ApplicationExterne& fileMaker;
    Trousseau& trousseau;
    Preferences& preferences;
    // L'état de la touche Alt lu auprès du serveur d'affichage à cet instant (false sans écran).
    std::function<bool()> toucheAltTenue;
    // Une alerte modale (titre, texte, un seul bouton par défaut) ; revient quand elle est fermée.
    std::function<void(const std::string& titre, const std::string& texte)> alerte;
    // L'entrée dans la carte (lancerCarte avec les services du lanceur) ; ne revient pas.
    std::function<void(DemandeLancement)> lancerCarte;
    std::function<void(int statut)> terminer;
    // La lecture du jeton démarrée sans attendre (sur un fil de fond), dès que la carte est
    // probable : elle se fait pendant que la carte se prépare (touche Alt). Rend l'attente de
    // son résultat ; le trousseau n'est à nouveau libre qu'après cette attente. Absente : la
    // lecture se fait sur place, au moment voulu. Le lanceur la borne comme une séance de verbe.
    std::function<std::function<Trousseau::Lecture()>()> lireJetonEnFond;
    // La place du lancement de la session ; nullptr : aucune exclusion.
    PlaceLancement* place;
    // Poste avisPremierPlan et laisse à l'avis le temps de partir.
    std::function<void()> ramenerAutre;
    // Prépare la carte sans rien montrer (l'écran, sa lecture pour le voile, le thème) une fois
    // la touche Alt lue relâchée, avant d'attendre le jeton : la lecture du jeton se fait
    // pendant ce travail. Absente : rien.
    std::function<void()> preparerCarte;
};

inline constexpr const char* titreSansFileMaker = "FileMaker Pro est introuvable";
inline constexpr const char* texteSansFileMaker =
    "Ormiane a besoin de FileMaker Pro, qui n'est pas installé sur ce poste.";

void lancer(ServicesLancer& services);
