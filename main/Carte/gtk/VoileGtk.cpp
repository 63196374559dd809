#include "Carte/gtk/VoileGtk.h"

#include "Carte/Flou.h"
#include "Plateforme/Boucle.h"

#include <cairo-xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {
constexpr double dureeApparition = 0.35, dureeDisparition = 0.28;
// Le flou se calcule sur l'écran réduit au quart : quelques millisecondes hors du fil principal.
constexpr int reduction = 4;
constexpr double sigmaPoints = 14;
constexpr int bordureFlou = 12;  // plus de trois écarts types, en pixels de la copie réduite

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
    // Plein écran : les gestionnaires de fenêtres mettent alors les panneaux et les docks de
    // cet écran sous lui (mutter les range au fond, openbox le met dans sa couche plein écran
    // avec la carte, qui lui est liée), même quand on clique sur un panneau à travers lui.
    gtk_window_fullscreen(w);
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
// L'image nette de l'écran, lue sur un fil de fond par sa propre connexion au serveur X
// (MIT-SHM quand le serveur l'offre), et sa copie réduite au quart, pas encore floutée.
struct Capture {
    cairo_surface_t* net = nullptr;
    cairo_surface_t* reduite = nullptr;
};

Capture capturer(const std::string& affichage, GdkRectangle cadre, int echelle)
{
    Capture l;
    Display* x = XOpenDisplay(affichage.c_str());
    if (!x) return l;
    const int lp = cadre.width * echelle, hp = cadre.height * echelle;
    const int ecran = DefaultScreen(x);
    cairo_surface_t* racine = cairo_xlib_surface_create(x, RootWindow(x, ecran), DefaultVisual(x, ecran),
                                                        DisplayWidth(x, ecran), DisplayHeight(x, ecran));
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

    // Une bordure répète les pixels du bord : le flou ne fait pas entrer de transparence
    // par les côtés (un voile moins opaque sur ses bords, l'écran au travers).
    const int pl = std::max(1, cadre.width / reduction), ph = std::max(1, cadre.height / reduction);
    const int b = bordureFlou;
    l.reduite = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pl + 2 * b, ph + 2 * b);
    cr = cairo_create(l.reduite);
    cairo_translate(cr, b, b);
    cairo_scale(cr, 1.0 / reduction, 1.0 / reduction);
    cairo_set_source_surface(cr, l.net, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_identity_matrix(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(l.reduite);
    return l;
}

// La copie réduite floutée, sa bordure retirée.
cairo_surface_t* flouterReduite(cairo_surface_t* reduite)
{
    flouter(reduite, sigmaPoints / reduction);
    const int b = bordureFlou;
    const int pl = cairo_image_surface_get_width(reduite) - 2 * b, ph = cairo_image_surface_get_height(reduite) - 2 * b;
    cairo_surface_t* floue = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pl, ph);
    cairo_t* cr = cairo_create(floue);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, reduite, -b, -b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(reduite);
    cairo_surface_flush(floue);
    return floue;
}
}  // namespace

struct VoileGtk::Lecture {
    std::mutex verrou;
    std::condition_variable lue;
    bool finie = false;
    cairo_surface_t* net = nullptr;  // à qui le prend le premier (fil principal)
};

void VoileGtk::lireEcran(Boucle& boucle)
{
    if (sessionWayland()) return;
    GdkDisplay* affichage = gtk_widget_get_display(fenetre_);
    if (!GDK_IS_X11_DISPLAY(affichage)) return;
    enLecture_ = true;
    lecture_ = std::make_shared<Lecture>();
    const std::string nom = gdk_display_get_name(affichage);
    const int echelle = gdk_window_get_scale_factor(gtk_widget_get_window(fenetre_));
    // Le voile vit jusqu'à la fin du processus : l'image lui revient sur le fil principal.
    // L'image nette est aussi rendue tout de suite à qui l'attend (montrer sans compositeur).
    std::thread([nom, cadre = cadre_, echelle, &boucle, lecture = lecture_, this] {
        Capture c = capturer(nom, cadre, echelle);
        {
            std::lock_guard<std::mutex> v(lecture->verrou);
            lecture->net = c.net;
            lecture->finie = true;
        }
        lecture->lue.notify_all();
        cairo_surface_t* floue = c.reduite ? flouterReduite(c.reduite) : nullptr;
        boucle.surPrincipal([floue, this] {
            prendreImageNette();
            floue_ = floue;
            enLecture_ = false;
            if (montrerApresLecture_) afficher();
            gtk_widget_queue_draw(fenetre_);
        });
    }).detach();
}

void VoileGtk::prendreImageNette()
{
    if (!lecture_) return;
    std::lock_guard<std::mutex> v(lecture_->verrou);
    if (lecture_->finie && lecture_->net) ecran_ = std::exchange(lecture_->net, nullptr);
}

// Sans compositeur, le voile ne vient qu'avec l'image de l'écran : il l'attend ici (elle se
// lit depuis la construction du voile), deux secondes au plus.
bool VoileGtk::attendreImageNette()
{
    if (!lecture_) return false;
    {
        std::unique_lock<std::mutex> v(lecture_->verrou);
        lecture_->lue.wait_for(v, std::chrono::seconds(2), [&] { return lecture_->finie; });
        if (!lecture_->finie) return false;
    }
    prendreImageNette();
    return true;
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
    // Le voile est à l'écran avant la carte, qui se montre juste après. Sans compositeur, un
    // voile montré avant l'image de l'écran serait noir : il attend l'image nette (le flou
    // suit) ; en rideau ou composé, il vient aussitôt.
    if (enLecture_ && !compose_ && !opaque && !ecran_ && !attendreImageNette()) montrerApresLecture_ = true;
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
    // Montré après la carte (image de l'écran en retard), le voile passe sous elle.
    if (dessus_ && gtk_widget_get_mapped(GTK_WIDGET(dessus_)))
        gdk_window_restack(gtk_widget_get_window(fenetre_), gtk_widget_get_window(GTK_WIDGET(dessus_)), FALSE);
    if (duree_ > 0) debut_ = secondes(g_get_monotonic_time());  // le fondu part de l'apparition
}

void VoileGtk::fonduDepuisMaintenant()
{
    if (duree_ > 0) debut_ = secondes(g_get_monotonic_time());
}

void VoileGtk::fondre(std::function<void()> fini) { animer(0, dureeDisparition, std::move(fini)); }

void VoileGtk::animer(double vers, double duree, std::function<void()> fini)
{
    const double t = secondes(g_get_monotonic_time());
    de_ = alpha(t);
    vers_ = vers;
    debut_ = t;
    duree_ = duree;
    finale_ = false;
    fini_ = std::move(fini);
    if (!tic_) tic_ = gtk_widget_add_tick_callback(fenetre_, tic, this, nullptr);
    gtk_widget_queue_draw(fenetre_);
}

gboolean VoileGtk::tic(GtkWidget* w, GdkFrameClock*, gpointer moi)
{
    auto* v = static_cast<VoileGtk*>(moi);
    gtk_widget_queue_draw(w);
    if (secondes(g_get_monotonic_time()) < v->debut_ + v->duree_) return G_SOURCE_CONTINUE;
    // L'image finale (alpha d'arrivée) est peinte dans cette image-ci ; la suite attend
    // l'image suivante : une fin qui termine le processus ne laisse pas à l'écran un voile
    // à demi fondu (qu'un compositeur fondrait encore, sombre, après nous).
    if (!std::exchange(v->finale_, true)) return G_SOURCE_CONTINUE;
    v->finale_ = false;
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
