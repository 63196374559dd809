// TextePropre : un texte venu du dehors (le prénom donné par la solution) tel qu'il peut être
// rangé et dessiné.
//
// textePropre(texte) : le texte tel quel là où il est de l'UTF-8 valide ; chaque suite
// d'octets invalide (la plus longue qui pouvait encore commencer un caractère, ou un seul
// octet) devient U+FFFD ; les caractères de contrôle (U+0000–U+001F, U+007F–U+009F) et les
// séparateurs de ligne et de paragraphe (U+2028, U+2029) sont retirés. Peut rendre un texte vide.
#pragma once

#include <string>
#include <string_view>

std::string textePropre(std::string_view texte);
