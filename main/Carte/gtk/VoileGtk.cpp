#include "Carte/gtk/VoileGtk.h"

#include "Carte/Flou.h"
#include "Carte/gtk/ImageServeur.h"
#include "Plateforme/Boucle.h"

#include <cairo-xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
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

namespace {
struct Lecture {
    cairo_surface_t* net = nullptr;
    cairo_surface_t* floue = nullptr;
};

// Sur un fil de fond, par sa propre connexion au serveur X : l'écran lu et réduit au quart d'un
// même trait (Cairo le lit par bandes), sans image nette gardée, puis flouté. Rien de tout cela
// ne retient la première image.
Lecture lireReduit(Display* x, cairo_surface_t* racine, GdkRectangle cadre, int echelle)
{
    Lecture l;
    const int pl = std::max(1, cadre.width / reduction), ph = std::max(1, cadre.height / reduction);
    cairo_surface_t* petite = cairo_surface_create_similar(racine, CAIRO_CONTENT_COLOR, pl, ph);
    cairo_t* cr = cairo_create(petite);
    cairo_scale(cr, 1.0 / (reduction * echelle), 1.0 / (reduction * echelle));
    cairo_set_source_surface(cr, racine, -cadre.x * echelle, -cadre.y * echelle);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    l.floue = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pl, ph);
    cr = cairo_create(l.floue);
    cairo_set_source_surface(cr, petite, 0, 0);
    cairo_paint(cr);
    const bool lu = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(petite) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(petite);
    cairo_surface_destroy(racine);
    XCloseDisplay(x);
    if (!lu) {
        cairo_surface_destroy(std::exchange(l.floue, nullptr));
        return l;
    }
    cairo_surface_flush(l.floue);
    flouter(l.floue, sigmaPoints / reduction);
    return l;
}

// Sur un fil de fond, par sa propre connexion au serveur X : l'écran net (MIT-SHM quand le
// serveur l'offre), puis réduit au quart et flouté ; sans `net`, le quart seul (lireReduit).
Lecture lire(const std::string& affichage, GdkRectangle cadre, int echelle, bool net)
{
    Lecture l;
    Display* x = XOpenDisplay(affichage.c_str());
    if (!x) return l;
    const int lp = cadre.width * echelle, hp = cadre.height * echelle;
    const int ecran = DefaultScreen(x);
    cairo_surface_t* racine = cairo_xlib_surface_create(x, RootWindow(x, ecran), DefaultVisual(x, ecran),
                                                        DisplayWidth(x, ecran), DisplayHeight(x, ecran));
    if (!net) return lireReduit(x, racine, cadre, echelle);
    l.net = cairo_image_surface_create(CAIRO_FORMAT_RGB24, lp, hp);
    cairo_t* cr = cairo_create(l.net);
    cairo_set_source_surface(cr, racine, -cadre.x * echelle, -cadre.y * echelle);
    cairo_paint(cr);
    const bool lu = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(racine);
    XCloseDisplay(x);
    if (!lu) {
        cairo_surface_destroy(l.net);
        l.net = nullptr;
        return l;
    }
    cairo_surface_flush(l.net);
    cairo_surface_set_device_scale(l.net, echelle, echelle);

    const int pl = std::max(1, cadre.width / reduction), ph = std::max(1, cadre.height / reduction);
    l.floue = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pl, ph);
    cr = cairo_create(l.floue);
    cairo_scale(cr, 1.0 / reduction, 1.0 / reduction);
    cairo_set_source_surface(cr, l.net, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(l.floue);
    flouter(l.floue, sigmaPoints / reduction);
    return l;
}
}  // namespace

void VoileGtk::lireEcran(Boucle& boucle)
{
    if (sessionWayland()) return;
    GdkDisplay* affichage = gtk_widget_get_display(fenetre_);
    if (!GDK_IS_X11_DISPLAY(affichage)) return;
    enLecture_ = true;
    const std::string nom = gdk_display_get_name(affichage);
    const int echelle = gdk_window_get_scale_factor(gtk_widget_get_window(fenetre_));
    // Le voile vit jusqu'à la fin du processus : l'image lui revient sur le fil principal.
    // L'écran net est copié par le serveur lui-même ; le fil n'en tire que le flou.
    cairo_surface_t* copie = copieEcran(gtk_widget_get_window(fenetre_), cadre_);
    std::thread([nom, cadre = cadre_, echelle, copie, &boucle, this] {
        Lecture l = lire(nom, cadre, echelle, !copie);
        const bool lu = l.net != nullptr || l.floue != nullptr;
        boucle.surPrincipal([l, lu, copie, this] {
            if (!lu && copie) cairo_surface_destroy(copie);
            ecran_ = !lu ? nullptr : copie ? copie : versServeur(gtk_widget_get_window(fenetre_), l.net);
            floue_ = l.floue;
            enLecture_ = false;
            if (montrerApresLecture_) afficher();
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

void VoileGtk::montrer(bool opaque, GtkWindow* dessus)
{
    dessus_ = dessus;
    // Sans compositeur, un voile montré avant l'image de l'écran serait noir : il attend
    // l'image (la carte, elle, n'attend pas) ; en rideau ou composé, il vient aussitôt.
    if (enLecture_ && !compose_ && !opaque) montrerApresLecture_ = true;
    else afficher();
    if (opaque) {
        de_ = vers_ = 1;
        duree_ = 0;
        gtk_widget_queue_draw(fenetre_);
    } else {
        animer(1, dureeApparition, nullptr);
    }
}

void VoileGtk::afficher()
{
    montrerApresLecture_ = false;
    gtk_widget_show(fenetre_);
    // Montré après la carte, le voile passe sous elle.
    if (dessus_ && gtk_widget_get_realized(GTK_WIDGET(dessus_)))
        gdk_window_restack(gtk_widget_get_window(fenetre_), gtk_widget_get_window(GTK_WIDGET(dessus_)), FALSE);
    if (duree_ > 0) debut_ = secondes(g_get_monotonic_time());  // le fondu part de l'apparition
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
