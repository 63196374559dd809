// FluxOuverture : la bande de 300 × 76 qui remplace les boutons pendant l'ouverture de la
// solution : trois vagues lumineuses, quatre étincelles sur la première, une règle de
// graduations sous un reflet qui passe. Dessinée pour une horloge t ; figée à t = 0,9.
#pragma once

#include "Carte/Calque.h"
#include "Carte/Dessin.h"
#include "Carte/FluxDirect.h"

#include <array>

struct Ruban {
    double amplitude;   // déplacement vertical de crête, en points
    double frequence;   // périodes sur la largeur de la bande
    double vitesse;     // radians par seconde (le signe donne le sens)
    double phase;       // radians
    double epaisseur;   // largeur du trait, en points
    double force;       // opacité de la vague
};

class FluxOuverture {
public:
    explicit FluxOuverture(bool anime) : anime_(anime) {}

    static constexpr double largeur = 300;
    static constexpr double hauteur = 76;
    static constexpr double cadence = 60;
    static constexpr double horlogeFigee = 0.9;

    static const std::array<Ruban, 3>& rubans();
    double horloge(double date) const { return anime_ ? date : horlogeFigee; }

    // Ordonnée de la vague r à l'abscisse relative u ∈ [0, 1], pour une bande de hauteur h.
    static double ordonnee(const Ruban& r, double u, double t, double h);
    // Position et éclat (a ∈ [0, 1]) de l'étincelle k ; ordonnée pour une bande de hauteur h.
    struct Etincelle {
        double u, y, eclat;
    };
    static Etincelle etincelle(int k, double t, double h);
    // Hauteur et couleur d'une graduation i ∈ [0, 40].
    struct Graduation {
        double u, longueur;
        bool allumee;
        double opacite;
    };
    static Graduation graduation(int i, double t);

    // Les vagues et les lueurs des étincelles composées directement (FluxDirect) quand la
    // transformation le permet, sinon par Cairo.
    void dessiner(cairo_t* cr, const Rect& cadre, double date) const;
    // Tout par Cairo (traits, calques floutés), sous toute transformation : la référence.
    void dessinerParCairo(cairo_t* cr, const Rect& cadre, double date) const;

private:
    void dessiner(cairo_t* cr, const Rect& cadre, double date, bool direct) const;

    bool anime_;
    mutable Tampon couverture_, image_;  // images de travail, d'une image à l'autre
    mutable TravailFlux travail_;
};
