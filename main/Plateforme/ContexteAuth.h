// ContexteAuth : un contexte d'authentification locale (empreinte, mot de passe du compte).
//
// Politiques : 1 = biométrie seule, 2 = propriétaire de l'appareil (biométrie ou mot de passe).
// peutEvaluer(politique, code) : true si la politique peut être évaluée maintenant ; sinon
// false et `code` reçoit le code d'erreur :
//   -6 biométrie indisponible (pas de service, pas de lecteur), -7 aucune empreinte enrôlée,
//   -5 aucun moyen d'authentifier le propriétaire, 0 quand aucune erreur n'est connue.
// Rien n'est authentifié pour répondre : aucune tentative n'est comptée à l'utilisateur.
// Répond en moins de 2 s, même sans bus ni service. Appel bloquant.
//
// evaluer(raison, reponse) : lance une lecture d'empreinte (politique 1 seule) et rend la
// main aussitôt. `reponse` est appelée exactement une fois, sur le fil principal, jamais
// avant le retour d'evaluer : (true, 0) quand le doigt est reconnu, sinon (false, code) :
//   -1 doigt non reconnu ; -4 le système a repris le capteur (lecteur pris par un autre
//   programme, déconnecté, service disparu) ; -6 pas de service ou pas de lecteur ;
//   -7 aucune empreinte enrôlée ; -8 lecteur verrouillé ; -9 lecture arrêtée par
//   invalider() ; -1000 toute autre erreur. Les essais ratés sans verdict (doigt mal posé,
//   trop court…) ne répondent pas : la lecture continue.
// invalider() : termine la lecture en cours (elle répond -9 et le lecteur est libéré) ; toute
// lecture demandée ensuite répond -9. Sans effet la seconde fois. Détruire le contexte
// l'invalide ; une lecture en cours répond quand même, une seule fois.
// Une seule lecture à la fois par contexte : le modèle en crée un neuf pour chaque reprise.
// Une lecture demandée avant la réponse de la précédente arrête celle-ci, qui répond -9.
#pragma once

#include <functional>
#include <string>

namespace CodesAuth {
inline constexpr int reussite = 0;
inline constexpr int echecAuthentification = -1;
inline constexpr int annuleParUtilisateur = -2;
inline constexpr int annuleParSysteme = -4;
inline constexpr int motDePasseAbsent = -5;
inline constexpr int biometrieIndisponible = -6;
inline constexpr int biometrieNonEnrolee = -7;
inline constexpr int biometrieVerrouillee = -8;
inline constexpr int invalide = -9;
inline constexpr int erreurInconnue = -1000;
}  // namespace CodesAuth

enum class Politique : int { biometrie = 1, proprietaire = 2 };

class ContexteAuth {
public:
    using Reponse = std::function<void(bool reconnu, int code)>;

    virtual ~ContexteAuth() = default;
    virtual bool peutEvaluer(Politique politique, int& code) = 0;
    virtual void evaluer(const std::string& raison, Reponse reponse) = 0;
    virtual void invalider() = 0;
};
