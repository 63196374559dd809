// Disponibilité du mot de passe du compte : PAM peut ouvrir une transaction du service
// "pavoix" (à défaut de son fichier, PAM prend "other") pour l'utilisateur courant, qui
// existe. Rien n'est authentifié : aucune tentative n'est comptée.
#pragma once

inline constexpr const char* servicePam = "pavoix";

bool pamDisponible();
