// Texte : le texte de la carte, mis en page par Pango et dessiné par Cairo.
//
// Polices : Inter pour la police du système, une face arrondie (Quicksand) pour le dessin
// arrondi ; fontconfig choisit, avec des replis qui rendent toujours quelque chose. Pas
// d'ajustement à la grille : la mise en page ne dépend pas de l'échelle, l'image d'un
// aperçu ne dépend que de ses arguments.
#pragma once

#include "Carte/Dessin.h"

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

struct Police {
    double taille = 13;
    int poids = 400;  // 400 normal, 500 moyen, 600 demi-gras, 700 gras, 800 très gras
    bool arrondie = false;
};

enum class Alignement { gauche, centre };

// Avant la première mesure, au départ du processus : fontconfig se lit et les faces de ces
// polices s'ouvrent sur un fil de fond, dans la carte de polices que le fil principal prend
// ensuite, pendant qu'il fait autre chose. Une fois par processus ; la première mesure attend
// ce fil s'il n'a pas fini, rien ne change au rendu.
void chaufferPolices(const std::vector<Police>& polices);

// Hauteur d'une ligne de cette police (ascendante + descendante), en points.
double hauteurLigne(const Police& police);
// Largeur naturelle du texte sur une ligne, en points.
double largeurTexte(const std::string& texte, const Police& police);

// Le facteur appliqué à un texte trop large pour `largeur` : 1 s'il tient, sinon le rapport,
// jamais sous `reductionMin`.
double facteurReduction(double largeurNaturelle, double largeur, double reductionMin);

// Dessine le texte sur une ligne dans `cadre`, centré verticalement, réduit au besoin jusqu'à
// `reductionMin` puis tronqué par « … ». `peindre` remplit le tracé des glyphes ; sans lui,
// le texte est peint de la couleur donnée.
struct StyleTexte {
    Police police;
    Alignement alignement = Alignement::centre;
    double reductionMin = 1;
    Couleur couleur = Couleurs::blanc;
    double opacite = 1;
    std::function<void(cairo_t*, const Rect& encre)> peindre;  // source d'un remplissage (dégradé)
};
void dessinerTexte(cairo_t* cr, const std::string& texte, const Rect& cadre, const StyleTexte& style);
