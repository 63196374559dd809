// ImageFenetre : l'image d'une fenêtre composée dans le processus, dans une mémoire que le
// serveur X lit lui-même (MIT-SHM, par Cairo), puis posée d'un coup.
//
// Une image ordinaire du processus peinte sur une surface du serveur y est recopiée à chaque
// image par la mémoire partagée de Cairo (des copies de plus, toutes de sa taille) ; celle-ci
// est cette mémoire : rien n'est recopié, et elle ne pèse qu'une fois.
//
// - commencer(cr, l, h) : un contexte sur l'image de l × h pixels (sans transformation),
//   l'image précédente lue par le serveur ; contenu indéfini (à repeindre en entier). nullptr si
//   l'image ne peut être faite (dessiner alors sur `cr`).
// - poser(cr) : copie l'image telle quelle (SOURCE) sur `cr`, pixel à pixel de la surface de
//   `cr`, à son origine ; libère le contexte.
// L'image est gardée d'une image à l'autre (même taille). Fil principal seulement.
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
