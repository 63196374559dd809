#include "Carte/gtk/ImageFenetre.h"

ImageFenetre::~ImageFenetre()
{
    if (contexte_) cairo_destroy(contexte_);
    if (image_) cairo_surface_destroy(image_);
}

cairo_t* ImageFenetre::commencer(cairo_t* cr, int l, int h)
{
    if (l <= 0 || h <= 0) return nullptr;
    if (!image_ || cairo_image_surface_get_width(image_) != l || cairo_image_surface_get_height(image_) != h) {
        if (image_) cairo_surface_destroy(image_);
        // Semblable à la cible : une image en mémoire partagée avec le serveur X quand il l'offre.
        image_ = cairo_surface_create_similar_image(cairo_get_target(cr), CAIRO_FORMAT_ARGB32, l, h);
        if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image_);
            image_ = nullptr;
            return nullptr;
        }
    }
    // Attend que le serveur ait lu l'image précédente avant de la repeindre.
    cairo_surface_flush(image_);
    contexte_ = cairo_create(image_);
    return contexte_;
}

void ImageFenetre::poser(cairo_t* cr)
{
    if (!contexte_) return;
    cairo_destroy(contexte_);
    contexte_ = nullptr;
    cairo_surface_flush(image_);
    cairo_save(cr);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
    cairo_identity_matrix(cr);
    cairo_scale(cr, 1 / sx, 1 / sy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image_, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}
