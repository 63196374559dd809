// Processus : arguments, ligne de réponse et fin du processus.
//
// - arguments() : la ligne de commande sans le chemin du programme ; le premier élément
//   est le verbe. Lue une fois par lireArguments().
// - options() : les éléments après le verbe.
// - repondre(texte, succes) : écrit texte + "\n" sur la sortie standard, puis termine avec
//   0 (succès) ou 1. Seule écriture sur la sortie standard du programme. Ne revient pas.
// - terminer(statut) : exécute les actions de fin inscrites par avantLaFin (dans l'ordre
//   d'inscription), puis met fin au processus. Ne revient pas.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

void lireArguments(int argc, char** argv);
const std::vector<std::string>& arguments();
std::vector<std::string> options();

[[noreturn]] void repondre(std::string_view texte, bool succes);
[[noreturn]] void terminer(int statut);
void avantLaFin(std::function<void()> action);
