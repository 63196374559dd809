// Emplacements : ce que le programme trouve à partir de son propre exécutable.
//
// - dossierExecutable() : le dossier de /proc/self/exe (vide si illisible).
// - cheminRessource(nom) : <dossier>/resources/<nom> (arbre de construction), sinon
//   <dossier>/../share/pavoix/<nom> (installé) ; rien quand aucun des deux n'existe.
// - ouvrirModule(nom) : dlopen de <dossier>/<nom>, sinon <dossier>/../lib/pavoix/<nom> ;
//   nullptr (et une ligne de journal disant pourquoi) quand aucun ne s'ouvre.
// - prechargerModule(nom) : le même dlopen, sans rien écrire, pour un fil de fond : le
//   ouvrirModule qui suit le trouve chargé. Le module reste chargé jusqu'à la fin.
// - symboleModule(module, nom) : dlsym, nullptr si absent.
#pragma once

#include <optional>
#include <string>

std::string dossierExecutable();
std::optional<std::string> cheminRessource(const std::string& nom);
void* ouvrirModule(const std::string& nom);
void prechargerModule(const std::string& nom);
void* symboleModule(void* module, const char* nom);
