// Png : une image de Cairo encodée en PNG, vite et toujours aux mêmes octets.
//
// encoderPng(image, sortie) : ajoute à `sortie` le PNG d'une surface d'image ARGB32 ou RGB24.
// Une image opaque s'écrit en RVB 8 bits, une autre en RVBA non prémultiplié (comme l'écrit
// Cairo). Toutes les lignes prennent le filtre « Up » et zlib compresse au niveau 1 : le
// choix de filtre ligne par ligne et la compression par défaut de l'écrivain de Cairo
// coûtaient cinq fois plus de temps pour un fichier plus petit d'un quart seulement. Sans date
// ni autre bloc facultatif : les octets ne dépendent que des pixels et des versions de libpng
// et de zlib.
// Faux (sortie incomplète) si l'image n'est pas de ce type ou si libpng échoue.
#pragma once

#include <cairo.h>

#include <string>

bool encoderPng(cairo_surface_t* image, std::string& sortie);
