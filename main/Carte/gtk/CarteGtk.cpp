#include "Carte/gtk/CarteGtk.h"

#include "Carte/Dessin.h"

#include <gdk/gdkkeysyms.h>

#include <cstring>
#include <ctime>

namespace {
constexpr double ecartCentre = 30;     // le centre de la carte au-dessus de celui de l'écran
constexpr double rayonForme = 32;      // les coins de la face
constexpr double epoque2001 = 978307200;

double maintenant() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }
double date() { return static_cast<double>(g_get_real_time()) / 1e6 - epoque2001; }
}  // namespace

CarteGtk::CarteGtk(GdkMonitor* ecran, GtkWindow* voile)
    : fenetre_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), voile_(voile), saisie_(gtk_im_multicontext_new())
{
    GdkRectangle cadre;
    gdk_monitor_get_geometry(ecran, &cadre);
    GtkWindow* w = GTK_WINDOW(fenetre_);
    gtk_window_set_title(w, "Pavoix carte");
    gtk_window_set_decorated(w, FALSE);
    gtk_window_set_keep_above(w, TRUE);
    gtk_window_set_skip_taskbar_hint(w, TRUE);
    gtk_window_set_skip_pager_hint(w, TRUE);
    gtk_window_set_resizable(w, FALSE);
    gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_transient_for(w, voile);
    const int x = cadre.x + cadre.width / 2 - largeur / 2;
    const int y = cadre.y + cadre.height / 2 - hauteur / 2 - static_cast<int>(ecartCentre);
    gtk_window_move(w, x, y);
    gtk_window_set_default_size(w, largeur, hauteur);
    gtk_widget_set_size_request(fenetre_, largeur, hauteur);
    gtk_widget_set_app_paintable(fenetre_, TRUE);
    gtk_widget_set_can_focus(fenetre_, TRUE);
    GdkScreen* s = gtk_widget_get_screen(fenetre_);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(s); rgba && gdk_screen_is_composited(s)) {
        gtk_widget_set_visual(fenetre_, rgba);
        compose_ = true;
    }
    gtk_widget_add_events(fenetre_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK |
                                        GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(fenetre_, "draw", G_CALLBACK(dessiner), this);
    g_signal_connect(fenetre_, "key-press-event", G_CALLBACK(touche), this);
    g_signal_connect(fenetre_, "key-release-event", G_CALLBACK(toucheRelachee), this);
    g_signal_connect(fenetre_, "button-press-event", G_CALLBACK(bouton), this);
    g_signal_connect(fenetre_, "button-release-event", G_CALLBACK(boutonRelache), this);
    g_signal_connect(fenetre_, "map-event", G_CALLBACK(montree), this);
    g_signal_connect(fenetre_, "focus-in-event", G_CALLBACK(focus), this);
    g_signal_connect(fenetre_, "focus-out-event", G_CALLBACK(focus), this);
    g_signal_connect(fenetre_, "notify::is-active", G_CALLBACK(clavier), this);
    g_signal_connect(voile, "notify::is-active", G_CALLBACK(clavier), this);
    g_signal_connect(saisie_, "commit", G_CALLBACK(saisi), this);
    gtk_widget_realize(fenetre_);
    gtk_im_context_set_client_window(saisie_, gtk_widget_get_window(fenetre_));
    former();
}

// Sans compositeur, la fenêtre est découpée à la face arrondie : jamais de coins noirs.
void CarteGtk::former()
{
    if (compose_) return;
    cairo_surface_t* masque = cairo_image_surface_create(CAIRO_FORMAT_A8, largeur, hauteur);
    cairo_t* cr = cairo_create(masque);
    const double m = VueConnexion::marge;
    rectangleArrondi(cr, {m, m, largeur - 2 * m, hauteur - 2 * m}, rayonForme);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_region_t* forme = gdk_cairo_region_create_from_surface(masque);
    GdkWindow* g = gtk_widget_get_window(fenetre_);
    gdk_window_shape_combine_region(g, forme, 0, 0);
    gdk_window_input_shape_combine_region(g, forme, 0, 0);
    cairo_region_destroy(forme);
    cairo_surface_destroy(masque);
}

void CarteGtk::heberger(std::shared_ptr<Connexion> modele, VueConnexion::Reglage reglage)
{
    modele_ = std::move(modele);
    vue_ = std::make_unique<VueConnexion>(modele_, std::move(reglage));
    // Le modèle change : l'image suivante le montre, et l'horloge d'images reprend.
    abonnement_ = modele_->observer([this](Propriete) { animer(); });
}

void CarteGtk::oublier()
{
    abonnement_ = {};
    vue_.reset();
}

void CarteGtk::montrer()
{
    gtk_widget_show(fenetre_);
    activer();
}

void CarteGtk::apresPremiereImage(std::function<void()> f) { apresPremiereImage_ = std::move(f); }

void CarteGtk::animer()
{
    gtk_widget_queue_draw(fenetre_);
    if (!tic_) tic_ = gtk_widget_add_tick_callback(fenetre_, tic, this, nullptr);
}

gboolean CarteGtk::tic(GtkWidget* w, GdkFrameClock*, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    gtk_widget_queue_draw(w);
    if (c->vue_ && c->vue_->anime(maintenant())) return G_SOURCE_CONTINUE;
    c->tic_ = 0;
    return G_SOURCE_REMOVE;
}

gboolean CarteGtk::dessiner(GtkWidget*, cairo_t* cr, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    const double t = maintenant();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (c->compose_) cairo_set_source_rgba(cr, 0, 0, 0, 0);
    else cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    if (!c->vue_) return TRUE;
    if (!c->apparue_) {
        // Première image : l'arrivée de la carte, puis le modèle démarre.
        c->apparue_ = true;
        c->vue_->apparaitre(t);
        c->animer();
        if (c->apresPremiereImage_) {
            auto* f = new std::function<void()>(std::move(c->apresPremiereImage_));
            c->apresPremiereImage_ = nullptr;
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer p) {
                    (*static_cast<std::function<void()>*>(p))();
                    return G_SOURCE_REMOVE;
                },
                f, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
        }
    }
    c->vue_->dessiner(cr, t, date());
    if (c->vue_->anime(t) && !c->tic_) c->animer();
    return TRUE;
}

gboolean CarteGtk::touche(GtkWidget*, GdkEventKey* e, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (!c->vue_) return TRUE;
    const double t = maintenant();
    const guint modifs = e->state & gtk_accelerator_get_default_mod_mask();
    switch (e->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: c->vue_->entree(t); return TRUE;
    case GDK_KEY_Escape: c->vue_->echap(t); return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab: return TRUE;  // rien ne sort de la carte
    case GDK_KEY_BackSpace:
        if (!gtk_im_context_filter_keypress(c->saisie_, e)) c->vue_->effacer(t);
        return TRUE;
    default: break;
    }
    if (modifs == GDK_CONTROL_MASK && (e->keyval == GDK_KEY_v || e->keyval == GDK_KEY_V)) {
        gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), colle, c);
        return TRUE;
    }
    gtk_im_context_filter_keypress(c->saisie_, e);
    return TRUE;
}

gboolean CarteGtk::toucheRelachee(GtkWidget*, GdkEventKey* e, gpointer moi)
{
    gtk_im_context_filter_keypress(static_cast<CarteGtk*>(moi)->saisie_, e);
    return TRUE;
}

void CarteGtk::saisi(GtkIMContext*, const gchar* texte, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (!c->vue_ || !texte) return;
    c->vue_->taper(texte, maintenant());
}

void CarteGtk::colle(GtkClipboard*, const gchar* texte, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (!c->vue_ || !texte) return;
    // Une ligne collée : ses sauts de ligne ne soumettent rien.
    std::string ligne(texte, std::strcspn(texte, "\r\n"));
    c->vue_->taper(ligne, maintenant());
    explicit_bzero(ligne.data(), ligne.size());
}

gboolean CarteGtk::bouton(GtkWidget* w, GdkEventButton* e, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (!c->vue_ || e->type != GDK_BUTTON_PRESS || e->button != GDK_BUTTON_PRIMARY) return TRUE;
    if (c->vue_->surCommande(e->x, e->y)) {
        c->vue_->presser(e->x, e->y, maintenant());
        c->animer();
    } else {
        gtk_window_begin_move_drag(GTK_WINDOW(w), static_cast<gint>(e->button), static_cast<gint>(e->x_root),
                                   static_cast<gint>(e->y_root), e->time);
    }
    return TRUE;
}

gboolean CarteGtk::boutonRelache(GtkWidget*, GdkEventButton* e, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (!c->vue_ || e->button != GDK_BUTTON_PRIMARY) return TRUE;
    c->vue_->relacher(e->x, e->y, maintenant());
    c->animer();
    return TRUE;
}

// Sans gestionnaire de fenêtres, le clavier ne va qu'à une fenêtre visible : la carte se
// présente encore une fois qu'elle l'est.
gboolean CarteGtk::montree(GtkWidget*, GdkEvent*, gpointer moi)
{
    static_cast<CarteGtk*>(moi)->activer();
    return FALSE;
}

gboolean CarteGtk::focus(GtkWidget*, GdkEventFocus* e, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (e->in) gtk_im_context_focus_in(c->saisie_);
    else gtk_im_context_focus_out(c->saisie_);
    return FALSE;
}

void CarteGtk::clavier(GtkWidget*, GParamSpec*, gpointer moi) { static_cast<CarteGtk*>(moi)->revoirActivite(); }

void CarteGtk::revoirActivite()
{
    const bool active = gtk_window_is_active(GTK_WINDOW(fenetre_)) || gtk_window_is_active(voile_);
    if (active == active_) return;
    active_ = active;
    // Copie : un traitement peut en inscrire un autre.
    auto traitements = active ? devenueActive_ : quitteActive_;
    for (auto& f : traitements) f();
}

void CarteGtk::activer() { gtk_window_present_with_time(GTK_WINDOW(fenetre_), gtk_get_current_event_time()); }

void CarteGtk::surDevenueActive(std::function<void()> traitement) { devenueActive_.push_back(std::move(traitement)); }
void CarteGtk::surQuitteActive(std::function<void()> traitement) { quitteActive_.push_back(std::move(traitement)); }
