// PreferencesFichier : les valeurs par défaut dans un fichier de clés.
//
// ${XDG_CONFIG_HOME:-~/.config}/fr.Norvane.Ormiane.Pavoix/preferences.ini, groupe
// [preferences]. Lecture à chaque accès ; écriture atomique (fichier temporaire puis
// renommage) sous un verrou consultatif ; un fichier qui ne se lit pas n'est jamais écrasé.
#pragma once

#include "Plateforme/Preferences.h"

#include <string>

class PreferencesFichier final : public Preferences {
public:
    PreferencesFichier();  // chemin par défaut de l'utilisateur
    explicit PreferencesFichier(std::string chemin);

    std::optional<std::string> texte(const std::string& cle) override;
    bool ecrire(const std::string& cle, const std::string& valeur) override;

    const std::string& chemin() const { return chemin_; }

private:
    std::string chemin_;
};
