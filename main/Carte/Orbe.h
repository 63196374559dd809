// Orbe : l'élément central quand aucun champ n'est montré (attente, echec, succes,
// ouverture). Un disque de 224 points fait d'un halo, d'ondes, d'anneaux, d'un arc qui tourne,
// d'un noyau et d'un glyphe. Trois boucles sans fin (l'arc tourne, le halo respire, la bande
// de lecture balaie) partent à l'apparition de l'orbe, sauf dans un aperçu, qui pose leurs
// valeurs fixes. Le lecteur d'empreinte n'a pas de vue ici : fprintd lit sans rien dessiner.
#pragma once

#include "Carte/Animation.h"
#include "Carte/Dessin.h"
#include "Carte/ModeleCarte.h"

#include <array>
#include <memory>
#include <optional>

// Onde : un anneau qui grandit de 136 à environ 220 points en s'effaçant.
class Onde {
public:
    Onde(Couleur couleur, double retard, std::optional<double> fige)
        : couleur_(couleur), retard_(retard), fige_(fige) {}

    static constexpr double duree = 2.6;
    // Phase après `ecoule` secondes d'existence : la phase figée si elle existe.
    double phase(double ecoule) const;
    // Diamètre (points) et opacité de l'anneau à cette phase.
    struct Aspect {
        double diametre, opacite;
    };
    Aspect aspect(double ecoule) const;
    void dessiner(cairo_t* cr, double cx, double cy, double ecoule) const;

private:
    Couleur couleur_;
    double retard_;
    std::optional<double> fige_;
};

class Orbe {
public:
    Orbe(const ModeleCarte& m, double t);
    ~Orbe();

    static constexpr double cote = 224;
    static constexpr double changement = 0.35;  // fondu d'un état à l'autre, entrée-sortie

    // Le relevé a changé : les couches suivent en 0,35 s.
    void suivre(const ModeleCarte& m, double t);
    void dessiner(cairo_t* cr, double cx, double cy, double t) const;

    // Les boucles sans fin, à l'instant t (valeurs fixes dans un aperçu).
    double angleArc(double t) const;     // degrés
    double echelleHalo(double t) const;  // 0,93 ↔ 1,07
    double balayage(double t) const;     // décalage vertical de la bande, points
    // Les ondes à l'instant t : les deux de l'attente, puis celle du succès, et l'opacité de
    // leur couche (fondu quand l'état change). Chacune compte sa phase depuis son apparition.
    struct VueOnde {
        Onde::Aspect aspect;
        double presence;
    };
    std::array<VueOnde, 3> ondes(double t) const;

    // Les couches fixes gardées en image (voir Calque) : oubliées, elles sont refaites.
    void oublier();
    // Le halo seul, centré en (cx, cy), à l'échelle s de la respiration, teinté de c0 et c1
    // (rouge : la part de l'échec, clé de son image gardée).
    void dessinerHalo(cairo_t* cr, double cx, double cy, double s, double rouge, Couleur c0, Couleur c1) const;

private:
    void viser(const ModeleCarte& m, double t, bool anime);
    Onde onde(int i, Couleur c1) const;
    void dessinerBande(cairo_t* cr, double cx, double cy, double y) const;
    void dessinerArc(cairo_t* cr, double cx, double cy, double angle, Couleur c0, Couleur c1, double opacite) const;
    double preparerLueurArc(cairo_t* cr, Couleur c0, Couleur c1) const;
    static void couvrirArc(cairo_surface_t* couverture, const cairo_matrix_t& versImage);
    // La lueur de l'arc : écart type du flou, et rayon qui la contient (anneau de 71 + 3 σ).
    static constexpr double sigmaLueurArc = 6, rayonLueurArc = 71 + 3 * sigmaLueurArc + 1;

    bool apercu_;
    double naissance_;
    double debutAttente_, debutSucces_;  // apparition des ondes de l'attente, de celle du succès
    Etat etat_;
    Anime echec_, anneau_, arc_, ondes_, onde_, empreinte_, empreinteRouge_, coche_;
    struct Caches;
    std::unique_ptr<Caches> caches_;
};
