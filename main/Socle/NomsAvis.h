// Les noms des avis entre le lanceur et la solution, rangés entiers (jamais assemblés), et la
// longueur du code d'enrôlement. Les verbes qui répondent vite n'ont besoin que de cet en-tête.
#pragma once

namespace NomsAvis {
inline constexpr const char* avisTicket = "fr.Norvane.Ormiane.Pavoix.ticket-consomme";
inline constexpr const char* avisFermer = "fr.Norvane.Ormiane.Pavoix.fermer";
inline constexpr const char* avisCodeRefuse = "fr.Norvane.Ormiane.Pavoix.code-refuse";
inline constexpr const char* avisEnrole = "fr.Norvane.Ormiane.Pavoix.enrole";
inline constexpr const char* avisInconnu = "fr.Norvane.Ormiane.Pavoix.inconnu";
inline constexpr const char* avisPret = "fr.Norvane.Ormiane.Pavoix.rideau-pret";

inline constexpr int longueurCode = 6;
}  // namespace NomsAvis
