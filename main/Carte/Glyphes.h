// Glyphes : les symboles de la carte, tracés en chemins Cairo (aucune police d'icônes).
//
// Chaque fonction dessine le symbole centré sur (cx, cy) pour une taille en points (la
// taille de police d'un symbole : le dessin en occupe environ 0,8 à 0,95), avec la source
// courante de `cr` (couleur ou dégradé), qu'elle ne change pas.
#pragma once

#include <cairo.h>

namespace Glyphes {
void empreinte(cairo_t* cr, double cx, double cy, double taille);  // « touchid », poids normal
void coche(cairo_t* cr, double cx, double cy, double taille);      // « checkmark », gras
void cadenas(cairo_t* cr, double cx, double cy, double taille);    // « lock.fill », moyen
void cle(cairo_t* cr, double cx, double cy, double taille);        // « key.fill », moyen
void fleche(cairo_t* cr, double cx, double cy, double taille);     // « arrow.right », gras
}  // namespace Glyphes
