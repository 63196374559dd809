// ImageServeur : les images du voile gardées sur le serveur X plutôt que dans le processus.
// Une image du processus peinte sur une surface du serveur part à chaque image de la fenêtre par
// la mémoire partagée de Cairo (qui grossit d'autant) ; une surface du serveur s'y compose
// sans rien envoyer ni relire.
//
// - copieEcran(fenetre, cadre) : le rectangle `cadre` (points) de l'écran de `fenetre`, copié par
//   le serveur lui-même dans une surface semblable à `fenetre` (même échelle) : rien ne traverse
//   le processus. nullptr si la copie ne peut être faite. Fil principal seulement.
// - versServeur(fenetre, image) : une surface du serveur de `fenetre` aux pixels exacts de
//   `image`, qui porte ses pixels ; l'image est libérée. Rend l'image telle quelle si la copie
//   échoue (le dessin reste juste, seulement plus lourd). Fil principal seulement.
// - lireQuart(affichage, cadre, echelle) : par sa propre connexion au serveur `affichage`, le
//   rectangle `cadre` (points, `echelle` pixels par point) de l'écran réduit par le serveur
//   (peindreReduit), et seul ce quart lu : une image RGB24 de tailleQuart(cadre) pixels.
//   nullptr si l'écran ne se lit pas. Pour un fil de fond.
#pragma once

#include <gdk/gdk.h>

#include <string>

cairo_surface_t* copieEcran(GdkWindow* fenetre, const GdkRectangle& cadre);
cairo_surface_t* versServeur(GdkWindow* fenetre, cairo_surface_t* image);
cairo_surface_t* lireQuart(const std::string& affichage, const GdkRectangle& cadre, int echelle);
