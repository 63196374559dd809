// CadreMiseAJourFaux : un cadre de mise à jour qui compte ce qu'on lui demande. Le test
// joue lui-même les rappels sur `delegue`.
#pragma once

#include "Plateforme/CadreMiseAJour.h"

#include <optional>
#include <string>

class CadreMiseAJourFaux final : public CadreMiseAJour {
public:
    std::string nom() const override { return "cadre-faux"; }
    std::string domaine() const override { return "domaine.faux"; }
    std::unique_ptr<ControleurMiseAJour> creerControleur(DelegueMiseAJour& d) override;

    std::optional<std::string> echecDemarrage;  // rendu par demarrer()
    int controleursCrees = 0;
    int demarrages = 0;
    int verifications = 0;
    DelegueMiseAJour* delegue = nullptr;
};
