// AccessibleCarte : les contrôles dessinés de la carte, exposés aux technologies d'assistance
// par la couche d'accessibilité de GTK 3 (ATK, que le pont de GTK exporte vers AT-SPI).
//
// La fenêtre de la carte est une FenetreCle (une GtkWindow) : son objet accessible est un
// dialogue nommé « Ormiane — <raison> » dont les enfants sont un objet ATK par contrôle de la
// Lecture : image, étiquettes, texte du mot de passe (des points, jamais le texte), texte du
// code, boutons avec leur action « click », et l'annonce (rôle notification, montrée à chaque
// nouveau message : ATK n'a pas d'appel d'annonce).
//
// synchroniser() reprend une lecture : les objets (ObjetsAccessibles) sont gardés d'une fois à
// l'autre par leur clé, et ATK émet ce qui a changé (enfants ajoutés ou retirés, nom, états,
// texte inséré ou retiré, curseur, focus). Les actions et les demandes de focus venues du bus
// reviennent par `Actions`.
#pragma once

#include "Carte/Lecture.h"
#include "Carte/gtk/ObjetsAccessibles.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

// Le voile : rien sur quoi un lecteur d'écran s'arrête.
void effacerDeLAccessibilite(GtkWidget* fenetre);

class AccessibleCarte {
public:
    using Actions = ActionsAccessibles;

    // `fenetre` : une FenetreCle (nouvelleFenetreCle) ; `nom` : le nom du dialogue.
    AccessibleCarte(GtkWidget* fenetre, const std::string& nom, Actions actions);
    ~AccessibleCarte();
    AccessibleCarte(const AccessibleCarte&) = delete;
    AccessibleCarte& operator=(const AccessibleCarte&) = delete;

    // `active` : la fenêtre a le clavier (le focus n'est annoncé que là).
    void synchroniser(const std::vector<Controle>& controles, const std::optional<std::string>& focus, bool active);

private:
    GtkWidget* fenetre_;
    AtkObject* racine_;
    Actions actions_;
    std::vector<AtkObject*> enfants_;
};
