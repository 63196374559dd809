// L'utilisateur courant : le nom de connexion de l'uid effectif, vide s'il n'existe pas.
#pragma once

#include <string>

std::string nomUtilisateur();
