// Couleurs : la palette de la carte (sRVB, opaques). Les autres vues n'inventent aucune teinte.
#pragma once

struct Couleur {
    double r, g, b;
};

namespace Couleurs {
inline constexpr Couleur vert{0.24, 0.94, 0.48};
inline constexpr Couleur turquoise{0.12, 0.84, 0.82};
inline constexpr Couleur emeraude{0.03, 0.46, 0.36};
inline constexpr Couleur alerte{1.0, 0.45, 0.3};
inline constexpr Couleur refus{1.0, 0.27, 0.4};

inline constexpr Couleur blanc{1, 1, 1};
inline constexpr Couleur noir{0, 0, 0};

// Gris opaque de niveau blanc donné (0 = noir, 1 = blanc).
constexpr Couleur gris(double niveau) { return {niveau, niveau, niveau}; }

// Mélange linéaire (a vers b), pour les changements d'état animés.
constexpr Couleur melange(Couleur a, Couleur b, double p)
{
    return {a.r + (b.r - a.r) * p, a.g + (b.g - a.g) * p, a.b + (b.b - a.b) * p};
}
}  // namespace Couleurs
