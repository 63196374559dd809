// Enfant : un processus fils de l'exécutable lui-même (le relais du rideau).
//
// - executablePropre() : le chemin de l'exécutable du processus (/proc/self/exe) ; rien s'il
//   est introuvable (lien illisible, fichier supprimé).
// - lancerEnfant(chemin, arguments) : démarre `chemin` avec argv[0] = chemin puis `arguments`,
//   sans shell, entrée, sortie et erreur standard sur /dev/null, sans l'attendre. Rend le
//   numéro du processus, ou -1 quand il n'a pu démarrer (exécutable absent, ressources).
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

std::optional<std::string> executablePropre();
pid_t lancerEnfant(const std::string& chemin, const std::vector<std::string>& arguments);
