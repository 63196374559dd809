// Reglages : les deux réglages du lanceur et les lectures des valeurs par défaut.
//
// - voile(p) : opacité du voile, 0.85 sans valeur, bornée à 0…1 ; un texte qui n'est pas
//   un nombre vaut 0.0.
// - prelancement(p) : true sans valeur, sinon la lecture booléenne du texte.
// - prenom(p) / retenirPrenom(p, v) : la clé "prenom" ; la valeur est rangée passée par
//   textePropre (main/TextePropre.h) ; une valeur vide (avant ou après) n'est jamais écrite.
// - lireDouble / lireBooleen : les lectures d'un texte rangé, comme les valeurs par défaut
//   d'un Mac les font (le plus long nombre décimal en tête ; Y/y/T/t/1–9 en tête).
// - texteDouble(v) : le texte le plus court qui relit v, toujours avec un point ou un
//   exposant ("0.85", "1.0", "0.0") ; en notation décimale de 1e-4 à 1e16 ("0.0001",
//   "123456.0"), avec un exposant en dehors ("1e-05", "1e+16").
#pragma once

#include <optional>
#include <string>
#include <string_view>

class Preferences;

namespace Reglages {
inline constexpr const char* cleVoile = "voile";
inline constexpr const char* clePrelancement = "prelancement";
inline constexpr const char* clePrenom = "prenom";

double voile(Preferences& preferences);
bool prelancement(Preferences& preferences);
std::optional<std::string> prenom(Preferences& preferences);
void retenirPrenom(Preferences& preferences, const std::optional<std::string>& valeur);

double lireDouble(std::string_view texte);
bool lireBooleen(std::string_view texte);
std::string texteDouble(double valeur);
}  // namespace Reglages
