// Processus : la ligne de réponse et la fin du processus.
//
// - Reponse : ce qu'un verbe rend à main() ; texte vide : le processus finit sans ligne.
// - repondre(reponse) : écrit texte + "\n" sur la sortie standard (rien si le texte est
//   vide), puis termine avec 0 (succès) ou 1. Seule écriture sur la sortie standard du
//   programme ; seul main() l'appelle, une fois. Ne revient pas.
// - terminer(statut) : exécute les actions de fin inscrites par avantLaFin (dans l'ordre
//   d'inscription), puis met fin au processus. Ne revient pas.
#pragma once

#include <functional>
#include <string>

struct Reponse {
    std::string texte;
    bool succes = false;
};

[[noreturn]] void repondre(const Reponse& reponse);
[[noreturn]] void terminer(int statut);
void avantLaFin(std::function<void()> action);
