// InfoPaquetFichier : les informations du paquet dans le fichier de clés resources/Info
// (groupe [Info]), trouvé à partir de l'exécutable (arbre de construction ou préfixe
// installé). Lu une fois, au premier usage.
#pragma once

#include "Plateforme/InfoPaquet.h"

#include <optional>
#include <string>

class InfoPaquetFichier final : public InfoPaquet {
public:
    InfoPaquetFichier();  // cheminRessource("Info")
    explicit InfoPaquetFichier(std::optional<std::string> chemin);

    std::optional<Dictionnaire> dictionnaire() const override;

    static std::optional<Dictionnaire> lire(const std::string& chemin);

private:
    std::optional<std::string> chemin_;
    mutable bool lu_ = false;
    mutable std::optional<Dictionnaire> valeurs_;
};
