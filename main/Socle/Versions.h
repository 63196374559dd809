// Versions : comparaison numérique de deux textes de version, partagée par le choix de
// FileMaker et la mise à jour.
//
// comparer(a, b) : négatif si a < b, 0 si égaux, positif si a > b. Les deux textes sont
// parcourus ensemble ; une suite de chiffres se compare à la suite de chiffres d'en face par
// sa valeur (sans limite de taille, les zéros de tête ne comptent pas : "9.1" < "19.0",
// "1.01" = "1.1"), tout autre caractère par son octet. Un texte qui est le début de
// l'autre est le plus petit ("20" < "20.0").
#pragma once

#include <string_view>

namespace Versions {
int comparer(std::string_view a, std::string_view b);
}
