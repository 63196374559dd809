// Fond : la surface de la carte, bleu-gris très sombre, où dérivent trois halos flous sous
// une ombre verticale. Dessiné pour une horloge t (secondes depuis le 1er janvier 2001) ;
// figé (anime faux), il l'est à t = 0.
#pragma once

#include "Carte/Calque.h"
#include "Carte/Couleurs.h"
#include "Carte/Dessin.h"

#include <array>
#include <cstdint>
#include <vector>

struct Halo {
    Couleur couleur;
    double opacite;
    double diametre;
    double x, y;  // décalage depuis le centre de la carte (y vers le bas)
};

// Un dessin symétrique autour du centre de son image (les centres des pixels i et côté − 1 − i
// en sont à égale distance), comme le disque flou d'un halo : decouperQuart borne le dessin au
// quart haut gauche de l'image cible (à poser avant de dessiner), completerQuarts le recopie
// en miroir sur les trois autres (images ARGB32 ou RGB24). Le dégradé, cher, n'est calculé
// que sur un quart.
void decouperQuart(cairo_t* cr);
void completerQuarts(cairo_surface_t* image);

class Fond {
public:
    explicit Fond(bool anime) : anime_(anime) {}

    static constexpr double rayonFlou = 76;
    static constexpr double cadence = 30;  // images par seconde au plus

    double horloge(double date) const { return anime_ ? date : 0; }
    static std::array<Halo, 3> halos(double t);

    // Remplit `carte` (le dessin déborde ; l'appelant découpe).
    void dessiner(cairo_t* cr, const Rect& carte, double date);
    // Le fond en petite image (un quart de pixel par point : flou de 76 points, agrandi, il ne
    // s'écarte que de 2/255 au plus de ce que donne un demi-pixel par point), avec une rangée
    // de pixels de plus tout autour, peinte dans `ancienne` si elle a la taille voulue (sinon
    // celle-ci est libérée). À libérer ; nullptr si elle ne peut être faite.
    cairo_surface_t* petiteImage(const Rect& carte, double date, cairo_surface_t* ancienne = nullptr);
    // Le motif qui pose la petite image sur `carte`, agrandie en bilinéaire, transparent au-delà
    // de sa rangée de bord (jamais atteinte sur la carte : sans débordement à prolonger, le
    // serveur X l'agrandit lui-même). À libérer.
    static cairo_pattern_t* motif(cairo_surface_t* petite, const Rect& carte);
    static constexpr double resolution = 0.25;  // pixels de la petite image par point
    // Oublie les images gardées des halos : refaites au prochain dessin.
    void oublier();

private:
    bool anime_;
    // Chaque halo, flou, dans son repère : les images ne changent pas quand ils dérivent.
    std::array<ImageLocale, 3> halos_;
    std::vector<uint8_t> larges_;  // deux lignes de la petite image agrandies en largeur
};
