// Glissement : la carte tirée par son fond, déplacée par nous et non par le gestionnaire de
// fenêtres (qui prendrait le clavier pendant le déplacement, et que la prise de la carte
// empêcherait). Un clic qui ne bouge pas ne déplace rien et ne retient rien : le
// déplacement ne commence qu'au-delà du seuil de glissement du bureau.
//
// presser(e) au bouton pressé sur le fond, bouger(e) à chaque mouvement, relacher() au
// bouton relâché. Le pointeur reste à la carte tant que le bouton est tenu (prise implicite
// du serveur). bouger() rend vrai tant qu'un glissement est en cours.
#pragma once

#include <gtk/gtk.h>

class Glissement {
public:
    explicit Glissement(GtkWindow* fenetre) : fenetre_(fenetre) {}

    void presser(const GdkEventButton* e);
    bool bouger(const GdkEventMotion* e);
    void relacher() { presse_ = enCours_ = false; }

private:
    GtkWindow* fenetre_;
    bool presse_ = false, enCours_ = false;
    double departX_ = 0, departY_ = 0;  // le pointeur au bouton pressé (racine, points)
    int origineX_ = 0, origineY_ = 0;   // la fenêtre au bouton pressé
};
