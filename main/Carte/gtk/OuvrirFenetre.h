// ouvrirFenetre : la carte à l'écran par GTK 3 sur X11 (XWayland sous Wayland), sur l'écran
// principal, sinon le premier, à son facteur d'échelle. Fait tourner la boucle ; l'étape
// finale de l'appelant termine le processus. Ne revient que sans écran (false, journal dit
// pourquoi). `apresCarte`, s'il est donné, est appelé une fois juste après la première
// image de la carte.
//
// preparerFenetre : ce qui précède les fenêtres, sans rien montrer ni changer à l'écran :
// l'écran ouvert, sa lecture pour le voile partie sur un fil de fond, le thème de GTK lu (40 à
// 60 ms sur le fil principal). ouvrirFenetre la fait elle-même ; appelée plus tôt (pendant la
// lecture du jeton du lancement), elle lui épargne ce temps. Une lecture de l'écran faite plus
// de 0,25 s avant le voile est refaite. false sans écran (rien n'est noté).
#pragma once

#include "Carte/FenetreCarte.h"

class Plateforme;

struct EntreesEssai {
    double delaiArmement = delaiArmementParDefaut;
    std::optional<std::string> codeAutomatique;
};

bool preparerFenetre(Plateforme& plateforme);
bool ouvrirFenetre(Plateforme& plateforme, ParametresFenetre parametres, EntreesEssai essai,
                   std::function<void()> apresCarte = {});
