#include "Carte/gtk/VoileGtk.h"

#include "Carte/Flou.h"
#include "Plateforme/Boucle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace {
constexpr double dureeApparition = 0.35, dureeDisparition = 0.28;
// Le flou se calcule sur l'écran réduit au quart : quelques millisecondes hors du fil principal.
constexpr int reduction = 4;
constexpr double sigmaPoints = 14;

double secondes(gint64 microsecondes) { return static_cast<double>(microsecondes) / 1e6; }

// Courbe d'aisance entrée-sortie des fondus.
double aisance(double x) { return x * x * (3 - 2 * x); }

bool sessionWayland()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") || (type && std::strcmp(type, "wayland") == 0);
}
}  // namespace

VoileGtk::VoileGtk(GdkMonitor* ecran, double opacite, Boucle& boucle)
    : fenetre_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), opacite_(std::clamp(opacite, 0.0, 1.0))
{
    gdk_monitor_get_geometry(ecran, &cadre_);
    GtkWindow* w = GTK_WINDOW(fenetre_);
    gtk_window_set_title(w, "Pavoix voile");
    gtk_window_set_decorated(w, FALSE);
    gtk_window_set_keep_above(w, TRUE);
    gtk_window_set_accept_focus(w, FALSE);
    gtk_window_set_focus_on_map(w, FALSE);
    gtk_window_set_skip_taskbar_hint(w, TRUE);
    gtk_window_set_skip_pager_hint(w, TRUE);
    gtk_window_set_resizable(w, FALSE);
    gtk_window_move(w, cadre_.x, cadre_.y);
    gtk_window_set_default_size(w, cadre_.width, cadre_.height);
    gtk_widget_set_size_request(fenetre_, cadre_.width, cadre_.height);
    gtk_widget_set_app_paintable(fenetre_, TRUE);
    GdkScreen* s = gtk_widget_get_screen(fenetre_);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(s); rgba && gdk_screen_is_composited(s)) {
        gtk_widget_set_visual(fenetre_, rgba);
        compose_ = true;
    }
    g_signal_connect(fenetre_, "draw", G_CALLBACK(dessiner), this);
    gtk_widget_realize(fenetre_);
    // Les clics traversent le voile.
    cairo_region_t* vide = cairo_region_create();
    gdk_window_input_shape_combine_region(gtk_widget_get_window(fenetre_), vide, 0, 0);
    cairo_region_destroy(vide);
    lireEcran(boucle);
}

void VoileGtk::lireEcran(Boucle& boucle)
{
    if (sessionWayland()) return;
    GdkWindow* racine = gdk_get_default_root_window();
    GdkPixbuf* image = gdk_pixbuf_get_from_window(racine, cadre_.x, cadre_.y, cadre_.width, cadre_.height);
    if (!image) return;
    const int echelle = gdk_window_get_scale_factor(racine);
    ecran_ = gdk_cairo_surface_create_from_pixbuf(image, echelle, nullptr);
    g_object_unref(image);

    const int l = std::max(1, cadre_.width / reduction), h = std::max(1, cadre_.height / reduction);
    cairo_surface_t* petite = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l, h);
    cairo_t* cr = cairo_create(petite);
    cairo_scale(cr, 1.0 / reduction, 1.0 / reduction);
    cairo_set_source_surface(cr, ecran_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(petite);
    // Le flou hors du fil principal : la première image n'attend pas. Le voile vit jusqu'à la
    // fin du processus, l'image lui revient sur le fil principal.
    std::thread([petite, &boucle, this] {
        flouter(petite, sigmaPoints / reduction);
        boucle.surPrincipal([petite, this] {
            floue_ = petite;
            gtk_widget_queue_draw(fenetre_);
        });
    }).detach();
}

double VoileGtk::alpha(double t) const
{
    if (duree_ <= 0) return vers_;
    const double x = std::clamp((t - debut_) / duree_, 0.0, 1.0);
    return de_ + (vers_ - de_) * aisance(x);
}

void VoileGtk::montrer(bool opaque)
{
    gtk_widget_show(fenetre_);
    if (opaque) {
        de_ = vers_ = 1;
        duree_ = 0;
        gtk_widget_queue_draw(fenetre_);
    } else {
        animer(1, dureeApparition, nullptr);
    }
}

void VoileGtk::fondre(std::function<void()> fini) { animer(0, dureeDisparition, std::move(fini)); }

void VoileGtk::animer(double vers, double duree, std::function<void()> fini)
{
    const double t = secondes(g_get_monotonic_time());
    de_ = alpha(t);
    vers_ = vers;
    debut_ = t;
    duree_ = duree;
    fini_ = std::move(fini);
    if (!tic_) tic_ = gtk_widget_add_tick_callback(fenetre_, tic, this, nullptr);
    gtk_widget_queue_draw(fenetre_);
}

gboolean VoileGtk::tic(GtkWidget* w, GdkFrameClock*, gpointer moi)
{
    auto* v = static_cast<VoileGtk*>(moi);
    gtk_widget_queue_draw(w);
    if (secondes(g_get_monotonic_time()) < v->debut_ + v->duree_) return G_SOURCE_CONTINUE;
    v->tic_ = 0;
    v->duree_ = 0;
    if (auto fini = std::exchange(v->fini_, nullptr)) fini();
    return G_SOURCE_REMOVE;
}

gboolean VoileGtk::dessiner(GtkWidget*, cairo_t* cr, gpointer moi)
{
    auto* v = static_cast<VoileGtk*>(moi);
    const double a = v->alpha(secondes(g_get_monotonic_time()));
    const double l = v->cadre_.width, h = v->cadre_.height;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (v->compose_) cairo_set_source_rgba(cr, 0, 0, 0, 0);
    else cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    if (!v->ecran_) {
        // Écran illisible : un voile sombre, opaque sans compositeur.
        cairo_set_source_rgba(cr, 0, 0, 0, v->compose_ ? a * v->opacite_ : 1.0);
        cairo_paint(cr);
        return TRUE;
    }
    // Sans compositeur, la fenêtre cache l'écran : elle le redessine net, sous le flou qui monte.
    if (!v->compose_) {
        cairo_set_source_surface(cr, v->ecran_, 0, 0);
        cairo_paint(cr);
    }
    cairo_push_group(cr);
    if (v->floue_) {
        cairo_save(cr);
        cairo_scale(cr, l / cairo_image_surface_get_width(v->floue_), h / cairo_image_surface_get_height(v->floue_));
        cairo_set_source_surface(cr, v->floue_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_restore(cr);
    } else {
        cairo_set_source_surface(cr, v->ecran_, 0, 0);
        cairo_paint(cr);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, v->opacite_);
    cairo_paint(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, a);
    return TRUE;
}
