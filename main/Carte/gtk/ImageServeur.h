// Une image gardée longtemps et peinte à chaque image de la fenêtre (l'écran net sous le voile)
// vit mieux sur le serveur X : elle ne pèse plus dans la mémoire du processus et n'est plus
// envoyée au serveur à chaque image (Cairo la ferait passer par de la mémoire partagée).
//
// - versServeur(fenetre, image) : une surface du serveur semblable à `fenetre` (même visuel,
//   même échelle), de la taille de l'image en points, qui porte exactement ses pixels ; l'image
//   est libérée. Rend l'image telle quelle si la copie échoue (fenêtre absente, serveur à court).
//   Fil principal seulement.
#pragma once

#include <cairo.h>
#include <gdk/gdk.h>

cairo_surface_t* versServeur(GdkWindow* fenetre, cairo_surface_t* image);

// - copieEcran(fenetre, cadre) : le rectangle `cadre` (points) de l'écran de `fenetre`, copié
//   par le serveur lui-même dans une surface semblable à `fenetre` : rien ne passe par le
//   processus. nullptr si la copie ne peut être faite. Fil principal seulement.
cairo_surface_t* copieEcran(GdkWindow* fenetre, const GdkRectangle& cadre);
