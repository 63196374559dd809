// Parcours : le focus au clavier de la carte. Tab et Maj+Tab passent d'un contrôle focalisable
// au suivant dans l'ordre de lecture, en boucle, sans jamais sortir de la carte.
//
// Les contrôles sont désignés par leur clé (Lecture). Sur une nouvelle page, le focus va au
// champ quand il y en a un ; sinon, pour qui avance au clavier, au premier contrôle ; sinon
// nulle part (Entrée garde l'action par défaut de la page).
#pragma once

#include <optional>
#include <string>
#include <vector>

using Ordre = std::vector<std::string>;

// Le suivant (ou le précédent, `arriere`) de `focus` dans `ordre`, en boucle ; sans focus ou
// avec un focus qui n'y est plus, le premier (le dernier en arrière). Rien si l'ordre est vide.
std::optional<std::string> suivant(const Ordre& ordre, const std::optional<std::string>& focus, bool arriere);

// Le focus après un nouveau relevé. `champ` : la clé du champ de la page, s'il est focalisable ;
// `clavier` : la personne avance au clavier (l'anneau est visible).
std::optional<std::string> focusApres(const Ordre& ordre, const std::optional<std::string>& focus, bool nouvellePage,
                                      const std::optional<std::string>& champ, bool clavier);
