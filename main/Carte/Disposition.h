// Disposition : où tombent les rangées et les boutons de la carte d'identification, calculé
// des hauteurs fixes, des deux espaces souples et du relevé du modèle. Coordonnées : points
// de la face de la carte (400 × 560), origine au coin haut-gauche.
#pragma once

#include "Carte/Dessin.h"
#include "Carte/ModeleCarte.h"
#include "Carte/Texte.h"

#include <string>
#include <utility>
#include <vector>

// La police des boutons de texte du pied.
extern const Police policePied;

// Les rangées de la carte, calculées des hauteurs fixes et des deux espaces souples.
struct Disposition {
    Rect logo, salut, centre, textes, titre, indice, bas;
    double espace = 0;  // chacun des deux espaces souples
};
Disposition disposer(double hauteurLogo, double hauteurSalut);

enum class Action { reessayer, parMotDePasse, soumettreCode, versPage, annuler };

struct Bouton {
    std::string etiquette;
    Action action;
    bool pied = false;       // bouton de texte du pied (sinon style BoutonVerre)
    bool plein = false;
    bool verre = true;       // matière de verre (les boutons pleins toujours, les autres hors aperçu)
    Rect cadre;              // face de la carte
    double opacite = 1;
    bool actif = true;
    bool parDefaut = false;  // touche Entrée
    bool annulation = false; // touche Échap

    static Bouton verreB(std::string e, Action a, bool plein, bool verre, Rect r)
    {
        return {std::move(e), a, false, plein, plein || verre, r, 1, true, false, false};
    }
    static Bouton texte(std::string e, Action a, double opacite, bool actif)
    {
        return {std::move(e), a, true, false, false, {}, opacite, actif, false, false};
    }
};
// Les boutons de la zone du bas pour ce relevé (aucun en ouverture).
std::vector<Bouton> boutons(const ModeleCarte& m, const Rect& bas);
// Hauteur de la rangée principale (bouton, ou espace vide de 40).
double hauteurRangee(const ModeleCarte& m);
