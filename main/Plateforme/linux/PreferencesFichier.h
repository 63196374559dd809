// PreferencesFichier : les valeurs par défaut dans un fichier de clés.
//
// ${XDG_CONFIG_HOME:-~/.config}/fr.Norvane.Ormiane.Pavoix/preferences.ini, groupe
// [preferences]. Lecture à chaque accès ; écriture atomique (fichier temporaire puis
// renommage) sous un verrou consultatif ; un fichier qui ne se lit pas n'est jamais écrasé.
//
// Aucun verbe n'attend sans fin à cause de ce fichier :
// - n'est lu qu'un fichier ordinaire d'au plus tailleMaximale octets, ouvert sans blocage ;
//   tout autre (tube nommé, périphérique, dossier, fichier trop grand) est illisible :
//   texte() rend rien (valeurs par défaut), ecrire() rend false, le fichier reste tel quel,
//   une ligne de journal le dit (une fois par objet pour les lectures) ;
// - le verrou (<chemin>.verrou) est attendu au plus attenteVerrou ; au-delà, ecrire() rend
//   false sans rien changer, avec une ligne de journal.
#pragma once

#include "Plateforme/Preferences.h"

#include <chrono>
#include <cstddef>
#include <string>

class PreferencesFichier final : public Preferences {
public:
    static constexpr std::size_t tailleMaximale = std::size_t{1} << 20;
    static constexpr std::chrono::milliseconds attenteVerrou{1000};

    PreferencesFichier();  // chemin par défaut de l'utilisateur
    explicit PreferencesFichier(std::string chemin);

    std::optional<std::string> texte(const std::string& cle) override;
    bool ecrire(const std::string& cle, const std::string& valeur) override;

    const std::string& chemin() const { return chemin_; }

private:
    std::string chemin_;
    bool illisibleSignale_ = false;
};
