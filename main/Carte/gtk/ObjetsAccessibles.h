// ObjetsAccessibles : les types GObject de l'accessibilité de la carte, sur ATK.
//
// - FenetreCle : la fenêtre de la carte (une GtkWindow) ; son objet accessible, une fenêtre
//   accessible de GTK, a pour enfants la liste que lui pose poserEnfants().
// - un objet ATK par contrôle de la Lecture, de rôle et d'interfaces selon le contrôle : tous
//   Component (cadre, focus demandé) ; les boutons Action (« click ») ; les champs Text (le
//   texte exposé, des points pour le mot de passe, le curseur au bout) ; le logo Image.
// Les actions et les demandes de focus venues du bus sont rendues au repos de la boucle (hors
// de l'appel D-Bus), comme pour un bouton GTK.
#pragma once

#include "Carte/Lecture.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

struct ActionsAccessibles {
    std::function<void(const std::string& cle)> actionner;
    std::function<void(const std::string& cle)> focaliser;
};

// Ce qu'un objet ATK de la carte sait de son contrôle.
struct ObjetAccessible {
    GtkWidget* fenetre;
    const ActionsAccessibles* actions;
    Controle c;
    int indice = 0;      // place parmi les enfants de la fenêtre
    bool focus = false;  // focus annoncé
};

// Une fenêtre de premier niveau dont l'objet accessible porte les contrôles de la carte.
GtkWidget* nouvelleFenetreCle();
// Pose la liste des enfants de l'objet accessible d'une FenetreCle (nul : aucun) ; faux si
// `racine` n'est pas celui d'une FenetreCle.
bool poserEnfants(AtkObject* racine, std::vector<AtkObject*>* enfants);

// Un objet pour le contrôle de `d`, qu'il garde (rôle et nom posés, sans évènement).
AtkObject* nouvelObjetAccessible(ObjetAccessible* d);
// Ses données ; nulles une fois l'objet retiré.
ObjetAccessible* donneesAccessibles(gpointer objet);
// Retiré : ses données oubliées, l'objet défunt, la référence rendue.
void retirerObjetAccessible(AtkObject* objet);
