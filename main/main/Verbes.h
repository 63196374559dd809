// Les verbes de la ligne de commande. Chacun reçoit les options et la plateforme et rend sa
// réponse ; main() répond une fois (repondre). Un verbe qui fait tourner la boucle sans fin
// (maj) remet son issue au même repondre() ; si la boucle lui rendait la main, il rend une
// réponse sans ligne en échec.
#pragma once

#include "Socle/Processus.h"

#include <string_view>

struct Options;
class Plateforme;

Reponse verbeEtat(const Options& options, Plateforme& plateforme);
Reponse verbeEnroler(const Options& options, Plateforme& plateforme);
Reponse verbeCode(const Options& options, Plateforme& plateforme);
Reponse verbeCodeRefuse(const Options& options, Plateforme& plateforme);
Reponse verbeProuver(const Options& options, Plateforme& plateforme);
Reponse verbeEssai(const Options& options, Plateforme& plateforme);
Reponse verbeRideau(const Options& options, Plateforme& plateforme);
Reponse verbeReglages(const Options& options, Plateforme& plateforme);
Reponse verbeRefuser(const Options& options, Plateforme& plateforme);
Reponse verbeFermer(const Options& options, Plateforme& plateforme);
Reponse verbeLancer(const Options& options, Plateforme& plateforme);
Reponse verbeApercu(const Options& options, Plateforme& plateforme);
Reponse verbeEmpreinte(const Options& options, Plateforme& plateforme);
Reponse verbeOublier(const Options& options, Plateforme& plateforme);
Reponse verbeVersion(const Options& options, Plateforme& plateforme);
Reponse verbeMaj(const Options& options, Plateforme& plateforme);

// essai avec "--code" : le lancement du code sans FileMaker, sans ligne de réponse.
Reponse essaiParCode(const Options& options, Plateforme& plateforme);

// La table de répartition, dans son ordre ; nullptr si le verbe n'y est pas.
using Verbe = Reponse (*)(const Options&, Plateforme&);
Verbe trouverVerbe(std::string_view nom);

// Le verbe nommé par les options (lancer sans verbe), ou "ERREUR commande".
Reponse executer(const Options& options, Plateforme& plateforme);
