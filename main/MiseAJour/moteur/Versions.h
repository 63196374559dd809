// Comparaison numérique de deux textes de version : les suites de chiffres se comparent par
// leur valeur (9.1 < 19.0, 1.10 > 1.9, 007 = 7), le reste caractère par caractère ; à
// préfixe égal, le texte le plus court est le plus petit. Rend <0, 0 ou >0.
#pragma once

#include <string_view>

int comparerVersions(std::string_view a, std::string_view b);
