// Lecture : la carte telle que la lisent les technologies d'assistance (lecteur d'écran, accès
// au clavier seul) : ses contrôles dans l'ordre de lecture, chacun avec son rôle, son nom, le
// texte qu'il expose, son cadre et son état, et ce que la carte annonce.
//
// Fonction du relevé du modèle et de ce que la vue garde (nombre de points du mot de passe) :
// le mot de passe lui-même n'y entre jamais, son champ n'expose qu'un point par caractère.
#pragma once

#include "Carte/Dessin.h"
#include "Carte/Disposition.h"
#include "Carte/ModeleCarte.h"

#include <cstddef>
#include <string>
#include <vector>

enum class Role { image, etiquette, motDePasse, texte, bouton, annonce };

struct Controle {
    std::string cle;       // identité d'une lecture à l'autre (l'étiquette pour un bouton)
    Role role;
    std::string nom;
    std::string texte;     // champs : le texte exposé
    Rect cadre;            // points de la fenêtre de la carte (marge comprise)
    bool actif = true;     // sensible
    bool focalisable = false;
    int version = 0;       // annonce : un changement la redit, même texte
};

namespace Cles {
inline constexpr const char* logo = "logo";
inline constexpr const char* salut = "salut";
inline constexpr const char* champ = "champ";
inline constexpr const char* valider = "valider";
inline constexpr const char* titre = "titre";
inline constexpr const char* indice = "indice";
inline constexpr const char* annonce = "annonce";
}  // namespace Cles

// Les noms des champs, ceux que la carte écrit (le texte indicatif du mot de passe).
inline constexpr const char* nomChampMotDePasse = "Mot de passe du poste";
inline constexpr const char* nomChampCode = "Code d'enrôlement";
inline constexpr const char* nomValider = "Valider";

// Ce que la vue sait de plus que le relevé.
struct AjoutsVue {
    size_t points = 0;          // caractères tapés dans le champ du mot de passe
    bool flecheActive = false;  // la flèche de soumission
    Rect champ, fleche;         // face de la carte
    bool logo = true;           // l'image du logo, ou son texte de repli
    std::string salut;          // la salutation dessinée
};

// Ce que la carte annonce dans cet état (refus avec les essais restants, échec de lecture,
// étapes de l'ouverture…) ; vide quand la page parle d'elle-même (champ, attente du doigt).
std::string annonce(const ModeleCarte& m);

// Les contrôles dans l'ordre de lecture (de haut en bas).
std::vector<Controle> lire(const ModeleCarte& m, const Disposition& d, const AjoutsVue& vue);
