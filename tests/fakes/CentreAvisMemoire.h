// CentreAvisMemoire : un centre d'avis en mémoire pour les tests unitaires.
//
// poster() note le nom avec l'heure de la boucle donnée (s'il y en a une) et remet l'avis
// à chaque observateur de ce nom, aussitôt, dans l'ordre d'abonnement.
#pragma once

#include "Plateforme/CentreAvis.h"

#include <utility>
#include <vector>

class Boucle;

class CentreAvisMemoire final : public CentreAvis {
public:
    explicit CentreAvisMemoire(Boucle* boucle = nullptr) : boucle_(boucle) {}

    void poster(const std::string& nom) override;
    void observer(const std::string& nom, std::function<void()> traitement) override;

    std::vector<std::string> postes;
    std::vector<double> heures;  // heure de chaque avis posté (0 sans boucle)
    std::vector<std::pair<std::string, std::function<void()>>> observateurs;

private:
    Boucle* boucle_;
};
