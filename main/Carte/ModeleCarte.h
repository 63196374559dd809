// ModeleCarte : ce que la carte lit du modèle d'identification, relevé d'un coup à chaque
// image, et les textes qui s'en déduisent. Les vues ne dessinent que ce relevé : elles
// comparent deux relevés successifs pour lancer leurs animations.
#pragma once

#include "Identification/Etat.h"

#include <optional>
#include <string>

class Connexion;

struct ModeleCarte {
    Etat etat = Etat::attente();
    int tentative = 0;
    int secousses = 0;
    bool depart = false;
    bool enPause = false;
    bool biometrie = true;
    std::optional<std::string> prenom;
    std::string chiffres;
    std::string etape = "Ouverture de votre session…";
    int essaisRestants = 5;
    bool apercu = false;
    bool rideau = false;

    static ModeleCarte lire(const Connexion& modele);

    // succes ou ouverture : « Annuler » disparaît.
    bool fini() const { return etat.est(Etat::Cas::succes) || etat.est(Etat::Cas::ouverture); }
    // saisie, code ou verification : un champ remplace l'orbe.
    bool champ() const
    {
        return etat.est(Etat::Cas::saisie) || etat.est(Etat::Cas::code) || etat.est(Etat::Cas::verification);
    }
};

// « Bonsoir » à partir de 18 h, « Bonjour » avant (minuit à 5 h compris).
const char* salutation(int heure);
// La salutation, suivie d'une espace et du prénom (passé par textePropre) quand il en reste un.
std::string salut(int heure, const std::optional<std::string>& prenom);

struct Textes {
    std::string titre;
    std::string indice;  // " " quand il n'y a rien à dire : la ligne garde sa hauteur
};
Textes textes(const ModeleCarte& m);

// L'élément central de la carte.
enum class Element { motDePasse, code, orbe };
Element element(const Etat& etat);
