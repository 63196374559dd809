// FlouEcran : l'image floutée de l'écran que montre le voile, faite sur une copie de l'écran
// réduite au quart (le flou n'a pas besoin de plus) ; l'écran net n'entre jamais ici.
//
// - tailleQuart(l, h) : la taille en pixels de la copie réduite d'un écran de l × h points.
// - peindreReduit(cr, ecran, x, y, echelle) : peint sur `cr` (une cible de tailleQuart pixels,
//   sans transformation) l'écran `ecran` (en pixels de l'appareil, `echelle` par point) réduit,
//   depuis le point (x, y), en bilinéaire ; le même dessin sert au serveur X (la cible y est une
//   surface du serveur) et aux essais.
// - flouterQuart(quart) : la copie réduite floutée. Ses bords sont prolongés une fois (le flou
//   n'y fait pas entrer de transparence : pas de voile plus clair au bord de l'écran), et elle
//   garde un pixel de ce prolongement tout autour : ARGB32 de (l + 2) × (h + 2) pixels pour un
//   quart de l × h. nullptr si l'image ne peut être faite. `quart` reste à l'appelant.
// - poserFlou(cr, floue, quart, l, h) : peint `floue` (image ou surface de même pixels) étirée sur
//   le rectangle (0, 0, l, h) en points de `cr`, en bilinéaire, sans répétition de bord : ce
//   pixel de prolongement suffit, et le serveur X compose ce dessin sans rien relire.
#pragma once

#include <cairo.h>

struct TailleQuart {
    int l, h;
};

TailleQuart tailleQuart(int largeurPoints, int hauteurPoints);
void peindreReduit(cairo_t* cr, cairo_surface_t* ecran, double x, double y, int echelle);
cairo_surface_t* flouterQuart(cairo_surface_t* quart);
void poserFlou(cairo_t* cr, cairo_surface_t* floue, TailleQuart quart, double l, double h);
