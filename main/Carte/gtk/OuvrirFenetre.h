// ouvrirFenetre : la carte à l'écran par GTK 3 sur X11 (XWayland sous Wayland), sur l'écran
// principal, sinon le premier, à son facteur d'échelle. Fait tourner la boucle ; l'étape
// finale de l'appelant termine le processus. Ne revient que sans écran (false, journal dit
// pourquoi). `apresCarte`, s'il est donné, est appelé une fois juste après la première
// image de la carte.
#pragma once

#include "Carte/FenetreCarte.h"

class Plateforme;

struct EntreesEssai {
    double delaiArmement = delaiArmementParDefaut;
    std::optional<std::string> codeAutomatique;
};

bool ouvrirFenetre(Plateforme& plateforme, ParametresFenetre parametres, EntreesEssai essai,
                   std::function<void()> apresCarte = {});
