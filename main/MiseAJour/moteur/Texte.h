// Texte venu du dehors (archive signée, réponse d'un serveur) avant qu'il n'entre dans une
// description : la réponse d'un verbe doit rester une seule ligne.
//
// ligneSure(texte, borne) : UTF-8 valide (octets invalides remplacés), chaque caractère de
// contrôle (sauts de ligne compris) remplacé par « ? », coupé après `borne` octets (« … »).
#pragma once

#include <string>
#include <string_view>

std::string ligneSure(std::string_view texte, size_t borne = 200);
