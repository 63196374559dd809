// Flou : approximations rapides du flou gaussien pour les lueurs et les halos.
//
// - flouter(surface, sigma) : trois passes de flou en boîte par axe sur une surface A8 ou
//   ARGB32 prémultipliée (écart type en pixels de la surface) ; le bord est transparent.
// - profilDisqueFlou(rayon, sigma) : l'opacité d'un disque plein convolué par une gaussienne,
//   en fonction de la distance au centre, échantillonnée de 0 à rayon + 3 sigma ; mise en
//   cache (un calcul par couple). Sert aux grands halos, dessinés en dégradé radial.
#pragma once

#include <cairo.h>

#include <vector>

void flouter(cairo_surface_t* surface, double sigma);

struct PointProfil {
    double distance;
    double opacite;
};
const std::vector<PointProfil>& profilDisqueFlou(double rayon, double sigma);
