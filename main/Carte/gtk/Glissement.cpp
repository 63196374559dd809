/*
 * Places the window from its position at the press plus the pointer's total root offset, not step
 * by step, so rounding never accumulates.
 */
#include "Carte/gtk/Glissement.h"

#include <cmath>

void Glissement::presser(const GdkEventButton* e)
{
    presse_ = true;
    enCours_ = false;
    departX_ = e->x_root;
    departY_ = e->y_root;
    gtk_window_get_position(fenetre_, &origineX_, &origineY_);
}

bool Glissement::bouger(const GdkEventMotion* e)
{
    // Motion without button 1 held means the release went unseen, so the drag ends here.
    if (!presse_ || !(e->state & GDK_BUTTON1_MASK)) {
        presse_ = enCours_ = false;
        return false;
    }
    const double dx = e->x_root - departX_, dy = e->y_root - departY_;
    if (!enCours_) {
        gint seuil = 8;
        g_object_get(gtk_settings_get_default(), "gtk-dnd-drag-threshold", &seuil, nullptr);
        if (std::hypot(dx, dy) < seuil) return false;
        enCours_ = true;
    }
    gtk_window_move(fenetre_, origineX_ + static_cast<int>(std::lround(dx)), origineY_ + static_cast<int>(std::lround(dy)));
    return true;
}
