// Une image de la fenêtre composée dans la mémoire du processus, puis posée d'un coup.
//
// Les calques gardés de la carte sont des images du processus : peints un à un sur la surface
// du serveur X, chacun partirait à chaque image par la mémoire partagée (qui grossit), et les
// traits que le serveur ne sait pas faire y seraient relus. Composés ici, une seule image part.
//
// - commencer(cr, l, h) : un contexte sur l'image de travail (l × h points à l'échelle de `cr`),
//   effacée en transparent ; nullptr si elle ne peut être faite (dessiner alors sur `cr`).
// - poser(cr) : compose l'image sur `cr` (OVER, sous le découpage de `cr`) et libère le contexte.
//   Le dessin de la carte ne compose qu'en OVER : le résultat est celui du dessin fait sur `cr`.
// L'image est gardée d'une image à l'autre (même taille, même échelle). Fil principal seulement.
#pragma once

#include <cairo.h>

class ImageFenetre {
public:
    ImageFenetre() = default;
    ~ImageFenetre();
    ImageFenetre(const ImageFenetre&) = delete;
    ImageFenetre& operator=(const ImageFenetre&) = delete;

    cairo_t* commencer(cairo_t* cr, int l, int h);
    void poser(cairo_t* cr);

private:
    cairo_surface_t* image_ = nullptr;
    cairo_t* contexte_ = nullptr;
};
