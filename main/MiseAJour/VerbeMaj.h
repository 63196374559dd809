// Le déroulement du verbe maj, séparé de la fin du processus pour être essayé sur une boucle
// virtuelle.
//
// - reponseMaj(issue) : la ligne de réponse et le succès pour une issue de MiseAJour.
// - demarrerMaj(miseAJour, boucle, repondre) : pose surFin, l'échéance de 120 s
//   ("ERREUR delai") et lance verifier() ; chaque issue répond 0.5 s plus tard. Dans le
//   processus, la première réponse met fin à tout.
#pragma once

#include "Socle/Processus.h"

#include <functional>
#include <string>

class Boucle;
class MiseAJour;

namespace VerbeMaj {
inline constexpr double delaiMaximal = 120.0;
inline constexpr double delaiReponse = 0.5;

using Repondeur = std::function<void(const std::string& reponse, bool succes)>;

Reponse reponseMaj(const std::string& issue);
void demarrerMaj(MiseAJour& miseAJour, Boucle& boucle, Repondeur repondre);
}  // namespace VerbeMaj
