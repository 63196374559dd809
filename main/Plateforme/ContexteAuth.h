// ContexteAuth : un contexte d'authentification locale (empreinte, mot de passe du compte).
//
// Politiques : 1 = biométrie seule, 2 = propriétaire de l'appareil (biométrie ou mot de passe).
// peutEvaluer(politique, code) : true si la politique peut être évaluée maintenant ; sinon
// false et `code` reçoit le code d'erreur :
//   -6 biométrie indisponible (pas de service, pas de lecteur), -7 aucune empreinte enrôlée,
//   -5 aucun moyen d'authentifier le propriétaire, 0 quand aucune erreur n'est connue.
// Rien n'est authentifié pour répondre : aucune tentative n'est comptée à l'utilisateur.
// Répond en moins de 2 s, même sans bus ni service.
#pragma once

namespace CodesAuth {
inline constexpr int annuleParUtilisateur = -2;
inline constexpr int echecAuthentification = -1;
inline constexpr int annuleParSysteme = -4;
inline constexpr int motDePasseAbsent = -5;
inline constexpr int biometrieIndisponible = -6;
inline constexpr int biometrieNonEnrolee = -7;
inline constexpr int invalide = -9;
inline constexpr int erreurInconnue = -1000;
}  // namespace CodesAuth

enum class Politique : int { biometrie = 1, proprietaire = 2 };

class ContexteAuth {
public:
    virtual ~ContexteAuth() = default;
    virtual bool peutEvaluer(Politique politique, int& code) = 0;
};
