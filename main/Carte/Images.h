// Images : les surfaces d'image de la carte, et la réserve de pixels d'un aperçu.
//
// Sur une machine virtuelle, la première écriture dans chaque page de 4 Kio d'une mémoire
// neuve est une faute traitée en partie par l'hyperviseur (de l'ordre de 20 µs) : un aperçu,
// qui remplit une seule fois une trentaine d'images neuves (une quinzaine de Mio), y passait
// plus de temps qu'à dessiner. Sur des grandes pages transparentes (2 Mio), il y en a une par
// 2 Mio. Le noyau n'en donne que si on les demande (madvise) ; sans elles, rien ne change.
//
// - imageNeuve(format, l, h) : une surface d'image de Cairo aux pixels à zéro, comme
//   cairo_image_surface_create (état à vérifier avec cairo_surface_status). Ses pixels
//   viennent de la réserve ouverte s'il y en a une et qu'elle a la place ; sinon, pour 2 Mio
//   ou plus, d'une projection à elle sur des grandes pages ; sinon de l'allocation de Cairo.
// - ReservePixels : pendant sa vie, les images neuves sont découpées, à la suite, dans une
//   seule projection de grandes pages ; rien n'y est réutilisé. Pour un dessin fait une fois
//   (l'aperçu). La projection est rendue quand la réserve est fermée et que la dernière image
//   qui y puise est détruite : une image peut lui survivre.
//
// Fil principal seulement, comme tout le dessin.
#pragma once

#include <cairo.h>

#include <cstddef>

cairo_surface_t* imageNeuve(cairo_format_t format, int largeur, int hauteur);

class ReservePixels {
public:
    explicit ReservePixels(size_t octets = size_t{48} << 20);
    ~ReservePixels();
    ReservePixels(const ReservePixels&) = delete;
    ReservePixels& operator=(const ReservePixels&) = delete;

    struct Region;

private:
    Region* region_;
    Region* precedente_;
};
