// FileMaker : trouver la copie la plus récente, savoir si elle tourne et a fini de démarrer,
// la démarrer cachée, y ouvrir la solution, lui demander de quitter, l'amener devant.
//
// Chaque opération reçoit l'application (plateforme.fileMaker() dans le
// lanceur, un faux dans les tests) et ne garde aucun état.
//
// - choisirFileMaker(fm) : la copie la plus récente, rien sans copie installée. La première
//   copie est la meilleure ; chaque suivante la remplace quand la version de la meilleure
//   (relue à chaque comparaison) est numériquement plus petite que la sienne. À versions
//   égales la plus ancienne dans l'ordre reste.
// - fileMakerLance(fm) : les copies en marche, dans l'ordre du système.
// - fileMakerPret(fm) : au moins une copie en marche a fini de démarrer.
// - prelancer(fm, prelance, copie) : quand prelance et une copie : démarrage caché, sans
//   attente, puis le journal "FileMaker démarré caché" que le démarrage ait réussi ou non.
// - ouvrirOrmiane(fm, copie) : remet adresseOrmiane() à la copie ; un échec est ignoré.
// - quitterFileMaker(fm) : demande à chaque copie en marche de quitter.
// - activerFileMaker(fm) : amène FileMaker devant quand une copie est en marche.
// - adresseOrmiane() : "fmp://" + l'hôte du serveur fixé à la construction + "/Ormiane".
#pragma once

#include "Plateforme/ApplicationExterne.h"

#include <optional>
#include <string>
#include <vector>

std::optional<std::string> choisirFileMaker(ApplicationExterne& fm);
std::vector<ApplicationExterne::Lancee> fileMakerLance(ApplicationExterne& fm);
bool fileMakerPret(ApplicationExterne& fm);
void prelancer(ApplicationExterne& fm, bool prelance, const std::optional<std::string>& filemaker);
void ouvrirOrmiane(ApplicationExterne& fm, const std::string& filemaker);
void quitterFileMaker(ApplicationExterne& fm);
void activerFileMaker(ApplicationExterne& fm);
std::string adresseOrmiane();
