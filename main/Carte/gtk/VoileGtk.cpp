#include "Carte/gtk/VoileGtk.h"

#include "Carte/gtk/ImageServeur.h"
#include "Plateforme/Boucle.h"

#include <gdk/gdkx.h>
#include <malloc.h>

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

double secondes(gint64 microsecondes) { return static_cast<double>(microsecondes) / 1e6; }

// Courbe d'aisance entrée-sortie des fondus.
double aisance(double x) { return x * x * (3 - 2 * x); }

bool sessionWayland()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") || (type && std::strcmp(type, "wayland") == 0);
}
}  // namespace

VoileGtk::VoileGtk(GdkMonitor* ecran, double opacite, std::shared_ptr<LectureEcran> lecture)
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
    prendreLecture(std::move(lecture));
}

struct LectureEcran::Etat {
    std::mutex verrou;
    std::condition_variable lue;
    bool finie = false;  // l'écran lu (ou illisible) : le voile peut le couvrir
    // Fil principal : le flou arrivé avant son voile, ou le voile qui l'attend.
    bool arrive = false;
    cairo_surface_t* floue = nullptr;
    std::function<void(cairo_surface_t*)> preneur;
    ~Etat()
    {
        if (floue) cairo_surface_destroy(floue);
    }
};

std::shared_ptr<LectureEcran> LectureEcran::lancer(GdkMonitor* moniteur, Boucle& boucle)
{
    if (sessionWayland() || !moniteur) return nullptr;
    GdkDisplay* affichage = gdk_monitor_get_display(moniteur);
    if (!GDK_IS_X11_DISPLAY(affichage)) return nullptr;
    GdkRectangle cadre;
    gdk_monitor_get_geometry(moniteur, &cadre);
    // L'écran net, copié par le serveur avant toute requête qui montre le voile (la racine a
    // l'échelle de toutes les fenêtres de l'écran).
    GdkWindow* racine = gdk_screen_get_root_window(gdk_display_get_default_screen(affichage));
    cairo_surface_t* net = copieEcran(racine, cadre);
    if (!net) return nullptr;
    std::shared_ptr<LectureEcran> lecture(new LectureEcran);
    lecture->ecran_ = net;
    lecture->quart_ = tailleQuart(cadre.width, cadre.height);
    lecture->etat_ = std::make_shared<Etat>();
    lecture->depart_ = g_get_monotonic_time();
    const std::string nom = gdk_display_get_name(affichage);
    const int echelle = gdk_window_get_scale_factor(racine);
    // La fin de la lecture est dite tout de suite à qui l'attend (montrer sans compositeur) ; le
    // flou revient ensuite sur le fil principal.
    std::thread([nom, cadre, echelle, &boucle, etat = lecture->etat_] {
        cairo_surface_t* quart = lireQuart(nom, cadre, echelle);
        {
            std::lock_guard<std::mutex> v(etat->verrou);
            etat->finie = true;
        }
        etat->lue.notify_all();
        cairo_surface_t* floue = quart ? flouterQuart(quart) : nullptr;
        if (quart) cairo_surface_destroy(quart);
        boucle.surPrincipal([etat, floue] {
            etat->arrive = true;
            if (etat->preneur) etat->preneur(floue);
            else etat->floue = floue;
        });
    }).detach();
    return lecture;
}

LectureEcran::~LectureEcran()
{
    if (ecran_) cairo_surface_destroy(ecran_);
}

void VoileGtk::prendreLecture(std::shared_ptr<LectureEcran> lecture)
{
    if (!lecture) return;
    lecture_ = std::move(lecture);
    ecran_ = std::exchange(lecture_->ecran_, nullptr);
    quart_ = lecture_->quart_;
    enLecture_ = true;
    // Le voile vit jusqu'à la fin du processus : le flou lui revient sur le fil principal.
    auto& etat = *lecture_->etat_;
    if (etat.arrive) recevoirFlou(std::exchange(etat.floue, nullptr));
    else etat.preneur = [this](cairo_surface_t* floue) { recevoirFlou(floue); };
}

void VoileGtk::recevoirFlou(cairo_surface_t* floue)
{
    if (floue) {
        floue_ = versServeur(gtk_widget_get_window(fenetre_), floue);
        // Composé, le voile ne peint plus l'écran net : le serveur le rend.
        if (compose_ && ecran_) cairo_surface_destroy(std::exchange(ecran_, nullptr));
    }
    // Les images de travail du fil (l'écran réduit, son flou) rendues au système : libérées
    // dans sa réserve de malloc, elles y resteraient en mémoire jusqu'à la fin.
    malloc_trim(0);
    enLecture_ = false;
    if (montrerApresLecture_) afficher();
    gtk_widget_queue_draw(fenetre_);
}

// Sans compositeur, le voile ne couvre l'écran qu'une fois l'écran lu : il attend ici (la
// lecture part de l'ouverture de l'écran), deux secondes au plus.
bool VoileGtk::attendreLecture()
{
    if (!lecture_) return true;
    auto& etat = *lecture_->etat_;
    std::unique_lock<std::mutex> v(etat.verrou);
    etat.lue.wait_for(v, std::chrono::seconds(2), [&] { return etat.finie; });
    return etat.finie;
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
    // voile montré avant la lecture de l'écran serait lu avec lui : il attend la lecture (le
    // flou suit) ; en rideau ou composé, il vient aussitôt.
    if (enLecture_ && !compose_ && !opaque && !attendreLecture()) montrerApresLecture_ = true;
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

    if (!v->ecran_ && !v->floue_) {
        // Écran illisible : un voile sombre, opaque sans compositeur.
        cairo_set_source_rgba(cr, 0, 0, 0, v->compose_ ? a * v->opacite_ : 1.0);
        cairo_paint(cr);
        return TRUE;
    }
    // Sans compositeur, la fenêtre cache l'écran : elle le redessine net, sous le flou qui monte.
    if (!v->compose_ && v->ecran_) {
        cairo_set_source_surface(cr, v->ecran_, 0, 0);
        cairo_paint(cr);
    }
    cairo_push_group(cr);
    if (v->floue_) {
        poserFlou(cr, v->floue_, v->quart_, l, h);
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
