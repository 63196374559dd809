/*
 * Measures luminance and contrast between sRGB colours, and chooses text opacities according to
 * whether a GTK theme name is a high-contrast one.
 */
#include "Carte/Contraste.h"

#include <cmath>

namespace {
double lineaire(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
}  // namespace

double luminance(Couleur c) { return 0.2126 * lineaire(c.r) + 0.7152 * lineaire(c.g) + 0.0722 * lineaire(c.b); }

double contraste(Couleur a, Couleur b)
{
    // Sorting the two luminances makes the argument order irrelevant; white against black gives
    // 1.05 / 0.05 = 21.
    const double la = luminance(a), lb = luminance(b);
    return (std::fmax(la, lb) + 0.05) / (std::fmin(la, lb) + 0.05);
}

Couleur composer(Couleur dessus, double opacite, Couleur dessous)
{
    return Couleurs::melange(dessous, dessus, opacite);
}

OpacitesTextes opacitesTextes(bool hautContraste)
{
    if (!hautContraste) return {};
    // Le texte indicatif reste un peu en retrait des points tapés, toujours au-dessus de 4,5:1.
    return {1.0, 0.9, 1.0};
}

bool themeHautContraste(std::string_view theme)
{
    // Without a colon, find returns npos and the whole name is kept.
    theme = theme.substr(0, theme.find(':'));
    return theme == "HighContrast" || theme == "HighContrastInverse";
}
