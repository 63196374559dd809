// PreferencesMemoire : des préférences en mémoire pour les tests unitaires.
#pragma once

#include "Plateforme/Preferences.h"

#include <map>

class PreferencesMemoire final : public Preferences {
public:
    std::optional<std::string> texte(const std::string& cle) override;
    bool ecrire(const std::string& cle, const std::string& valeur) override;

    std::map<std::string, std::string> valeurs;
    int ecritures = 0;
    bool refuse = false;  // ecrire rend false sans rien changer (magasin verrouillé, illisible…)
};
