// Options de la ligne de commande.
//
// - Options : ce que main() lit une fois et remet aux verbes : le verbe (absent sans argument),
//   les éléments qui le suivent et les entrées d'essai de l'environnement (PAVOIX_DELAI,
//   PAVOIX_CODE), telles quelles. Options::lire(argc, argv, env) : env(nom) rend la variable
//   ou nullptr.
// - option(cle, liste) : l'élément qui suit la première occurrence de cle, tel quel (même
//   s'il commence par "--") ; rien si cle est absente ou en dernière position.
// - raisonLibre(liste) : le premier des éléments aux positions 0, 2, 4… qui ne commence pas
//   par "--" ; sinon "vous identifier".
// - nombre(texte) : un décimal ordinaire (signe, fraction, exposant) ; rien pour un mot,
//   un texte vide, "nan" ou "inf".
// - optionNombre(cle, liste) : option() puis nombre() ; un texte qui ne convertit pas vaut
//   une option absente.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::optional<std::string> option(std::string_view cle, const std::vector<std::string>& liste);
std::string raisonLibre(const std::vector<std::string>& liste);
std::optional<double> nombre(std::string_view texte);
std::optional<double> optionNombre(std::string_view cle, const std::vector<std::string>& liste);

struct Options {
    std::optional<std::string> verbe;
    std::vector<std::string> liste;
    std::optional<std::string> delaiArmement;
    std::optional<std::string> codeAutomatique;

    static Options lire(int argc, char** argv, const char* (*env)(const char*));
    std::optional<std::string> option(std::string_view cle) const { return ::option(cle, liste); }
};
