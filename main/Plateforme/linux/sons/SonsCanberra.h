// SonsCanberra : les sons de la carte par libcanberra. Dans le module de la carte seulement,
// et libcanberra ouverte au premier son (dlopen) : ni les verbes qui répondent vite ni la
// première image de la carte ne paient son chargement.
//
// Chaque son : d'abord un fichier du thème de sons freedesktop, sinon un identifiant
// d'évènement cherché dans le thème de l'utilisateur. Réussite : "complete.oga" / "complete" ;
// refus : "dialog-error.oga" / "dialog-error". Chaque son a son propre numéro libcanberra et
// aucun n'est jamais annulé : un son lancé n'est pas coupé par le suivant.
// Sans fichier, sans thème ou sans périphérique de son, rien ne joue, rien n'est signalé et
// l'appel rend la main en quelques millisecondes. Le contexte libcanberra vit jusqu'à la fin
// du processus, même après la destruction de l'objet (un son peut encore jouer).
#pragma once

#include "Plateforme/Sons.h"

#include <cstdint>
#include <optional>
#include <string>

struct ca_context;

class SonsCanberra final : public Sons {
public:
    struct Son {
        std::string fichier;    // ajouté tel quel au dossier
        std::string evenement;  // identifiant du thème de sons, en repli
    };
    struct Catalogue {
        std::string dossier = "/usr/share/sounds/freedesktop/stereo/";
        Son reussite{"complete.oga", "complete"};
        Son refus{"dialog-error.oga", "dialog-error"};
    };

    SonsCanberra();
    explicit SonsCanberra(Catalogue catalogue);
    ~SonsCanberra() override;
    SonsCanberra(const SonsCanberra&) = delete;
    SonsCanberra& operator=(const SonsCanberra&) = delete;

    void reussite() override;
    void refus() override;

    // Le dernier son lancé : le chemin du fichier ou l'identifiant d'évènement ; rien quand
    // le dernier appel n'a rien pu jouer.
    const std::optional<std::string>& enCours() const { return enCours_; }
    // Le numéro libcanberra du dernier son lancé (0 quand le dernier appel n'a rien joué), et
    // si le son de ce numéro joue encore.
    std::uint32_t numeroEnCours() const { return enCours_ ? numero_ : 0; }
    bool joue(std::uint32_t numero) const;

private:
    void jouer(const Son& son);
    bool ouvrir();  // le contexte, créé au premier son ; faux sans libcanberra ni contexte

    Catalogue catalogue_;
    ca_context* contexte_ = nullptr;
    bool ouvert_ = false;
    std::optional<std::string> enCours_;
    std::uint32_t numero_ = 0;
};
