// Processus : la ligne de réponse et la fin du processus.
//
// - Reponse : ce qu'un verbe rend à main() ; texte vide : le processus finit sans ligne.
// - ligneReponse(texte) : la ligne écrite pour ce texte : le texte nettoyé comme un nom
//   (textePropre : ni caractère de contrôle, ni séparateur de ligne, UTF-8 valide) suivi
//   de "\n" ; "" pour un texte vide.
// - repondre(reponse) : écrit ligneReponse(texte) sur la sortie standard (rien si le texte
//   est vide), puis termine avec 0 (succès) ou 1. Seule écriture sur la sortie standard du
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

std::string ligneReponse(const std::string& texte);
[[noreturn]] void repondre(const Reponse& reponse);
[[noreturn]] void terminer(int statut);
void avantLaFin(std::function<void()> action);
