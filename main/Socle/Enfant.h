// Enfant : un processus fils de l'exécutable lui-même (le relais du rideau, les verbes que
// l'essai joue à la place de la solution).
//
// - executablePropre() : le chemin de l'exécutable du processus (/proc/self/exe) ; rien s'il
//   est introuvable (lien illisible, fichier supprimé).
// - lancerEnfant(chemin, arguments) : démarre `chemin` avec argv[0] = chemin puis `arguments`,
//   sans shell, entrée, sortie et erreur standard sur /dev/null, sans l'attendre. Rend le
//   numéro du processus, ou -1 quand il n'a pu démarrer (exécutable absent, ressources).
// - lancerOutil(chemin, arguments) : de même, mais seule la sortie standard va sur /dev/null ;
//   l'entrée et l'erreur standard sont héritées (le journal de l'outil suit celui du processus).
// - enfantFini(pid) : récolte ce fils s'il a fini, sans attendre ni toucher aux autres fils ;
//   true quand il a fini (ou n'est pas un fils du processus), false tant qu'il tourne.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

std::optional<std::string> executablePropre();
pid_t lancerEnfant(const std::string& chemin, const std::vector<std::string>& arguments);
pid_t lancerOutil(const std::string& chemin, const std::vector<std::string>& arguments);
bool enfantFini(pid_t pid);
