#include "Carte/gtk/ImageFenetre.h"

#include <cmath>

ImageFenetre::~ImageFenetre()
{
    if (contexte_) cairo_destroy(contexte_);
    if (image_) cairo_surface_destroy(image_);
}

cairo_t* ImageFenetre::commencer(cairo_t* cr, int l, int h)
{
    double ex = 1, ey = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &ex, &ey);
    const int lp = static_cast<int>(std::ceil(l * ex)), hp = static_cast<int>(std::ceil(h * ey));
    if (lp <= 0 || hp <= 0) return nullptr;
    double ax = 1, ay = 1;
    if (image_) cairo_surface_get_device_scale(image_, &ax, &ay);
    if (!image_ || cairo_image_surface_get_width(image_) != lp || cairo_image_surface_get_height(image_) != hp ||
        ax != ex || ay != ey) {
        if (image_) cairo_surface_destroy(image_);
        image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, lp, hp);
        if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image_);
            image_ = nullptr;
            return nullptr;
        }
        cairo_surface_set_device_scale(image_, ex, ey);
    }
    contexte_ = cairo_create(image_);
    cairo_set_operator(contexte_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(contexte_);
    cairo_set_operator(contexte_, CAIRO_OPERATOR_OVER);
    return contexte_;
}

void ImageFenetre::poser(cairo_t* cr)
{
    if (!contexte_) return;
    cairo_destroy(contexte_);
    contexte_ = nullptr;
    cairo_surface_flush(image_);
    cairo_save(cr);
    cairo_set_source_surface(cr, image_, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}
