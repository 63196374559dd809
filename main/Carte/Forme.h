// regionCouverte(masque) : la région des pixels d'une image A8 couverts au moins à moitié
// (alpha ≥ 128), celle que gdk_cairo_region_create_from_surface rendrait, faite d'un seul
// appel : les lignes consécutives aux mêmes segments ne font qu'un rectangle (une face arrondie :
// ses coins ligne à ligne, tout son milieu d'un bloc). À détruire par cairo_region_destroy.
#pragma once

#include <cairo.h>

cairo_region_t* regionCouverte(cairo_surface_t* masque);
