// Signaux entre le lanceur et la solution : poster un avis puis laisser tourner la boucle
// un court instant avant de répondre, et la logique des verbes qui existent pour poster.
//
// - prevenir(c, nom) : poste le nom et rend la main après pausePrevenir (0,12 s) de boucle.
// - diffuser(nom, pause) : le même envoi avec sa propre pause (prouver 0,1 s, fermer 0,15 s).
// - enroler, code, codeRefuse, fermer : ce que font les verbes, réponse comprise ; le verbe
//   n'a plus qu'à répondre. Le travail du trousseau d'un verbe tient dans une séance de
//   Trousseau::tempsVerbe. enroler crée le jeton, puis retient le prénom.
#pragma once

#include "Socle/Processus.h"

#include <optional>
#include <string>

class Boucle;
class CentreAvis;
class Preferences;
class Trousseau;

namespace Signaux {
inline constexpr double pausePrevenir = 0.12;
inline constexpr double pauseProuver = 0.1;
inline constexpr double pauseFermer = 0.15;
// Ce que peut prendre l'écriture du prénom (le verrou des préférences fait attendre 1 s au
// plus) : enroler et prouver ne l'entament que s'il leur reste ce temps.
inline constexpr double tempsPrenom = 1.2;

// Les services dont les signaux ont besoin.
struct Contexte {
    CentreAvis& avis;
    Boucle& boucle;
};

void diffuser(Contexte& c, const std::string& nom, double pause);
void prevenir(Contexte& c, const std::string& nom);

Reponse enroler(Contexte& c, Trousseau& trousseau, Preferences& preferences, const std::optional<std::string>& prenom);
Reponse code(Contexte& c, Trousseau& trousseau);
Reponse codeRefuse(Contexte& c);
Reponse fermer(Contexte& c);

// La moitié de prouver qui ne montre pas la carte : jeton lu (sinon "ERREUR absent", ou
// "ERREUR trousseau" quand le trousseau n'a pu répondre), prénom retenu, ticket pris. Avec
// un ticket : avis ticket-consomme, pause pauseProuver, ligne de journal (sans les chiffres
// d'un code), puis la réponse. Sans ticket valable : rien (la carte prend le relais).
std::optional<Reponse> prouverParTicket(Contexte& c, Trousseau& trousseau, Preferences& preferences,
                                        const std::optional<std::string>& prenom);

// Un ticket de code d'enrôlement valable : "code:" puis longueurCode chiffres de 0 à 9.
std::optional<std::string> chiffresDuCode(const std::string& charge);
}  // namespace Signaux
