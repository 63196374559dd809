// Secousse : le décalage horizontal de l'élément central quand le modèle demande une secousse.
//
// dx = 9 × sin(4π × avance) points, sans mouvement vertical. Aux valeurs entières d'avance la
// vue est au repos ; animer avance de n à n + 1 donne deux allers-retours de 9 points.
#pragma once

#include <cmath>
#include <numbers>

struct Secousse {
    double avance = 0;

    static constexpr double amplitude = 9;
    static constexpr double dureeUne = 0.45;  // une secousse, animée linéairement

    double decalage() const { return amplitude * std::sin(4 * std::numbers::pi * avance); }
};
