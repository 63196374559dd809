#include "Carte/gtk/CarteGtk.h"

#include "Carte/Contraste.h"
#include "Carte/Dessin.h"
#include "Carte/Forme.h"
#include "Carte/ModeleCarte.h"
#include "Carte/ToucheChiffre.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr double ecartCentre = 30;     // le centre de la carte au-dessus de celui de l'écran
constexpr double rayonForme = 32;      // les coins de la face
constexpr double epoque2001 = 978307200;

double maintenant() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }
double date() { return static_cast<double>(g_get_real_time()) / 1e6 - epoque2001; }

bool entree(guint touche)
{
    return touche == GDK_KEY_Return || touche == GDK_KEY_KP_Enter || touche == GDK_KEY_ISO_Enter;
}

// Le chiffre d'une touche du rang du haut, d'après les deux premiers niveaux de la touche
// physique dans le groupe actif (AZERTY : « & » sans Maj, « 1 » avec).
std::optional<char> chiffreDuClavier(const GdkEventKey* e)
{
    GdkKeymapKey* touches = nullptr;
    guint* symboles = nullptr;
    gint n = 0;
    GdkKeymap* clavier = gdk_keymap_get_for_display(gdk_window_get_display(e->window));
    if (!gdk_keymap_get_entries_for_keycode(clavier, e->hardware_keycode, &touches, &symboles, &n)) return std::nullopt;
    std::vector<uint32_t> niveaux;
    for (gint i = 0; i < n; ++i)
        if (touches[i].group == e->group && touches[i].level <= 1) niveaux.push_back(symboles[i]);
    g_free(touches);
    g_free(symboles);
    return chiffreDeTouche(niveaux);
}

// La méthode de saisie a une composition en cours (texte de pré-édition).
bool compose(GtkIMContext* saisie)
{
    gchar* enCours = nullptr;
    gtk_im_context_get_preedit_string(saisie, &enCours, nullptr, nullptr);
    const bool oui = enCours && *enCours;
    g_free(enCours);
    return oui;
}

// Le thème GTK est-il à haut contraste (GTK_THEME d'abord, comme GTK le lit) ?
bool themeAHautContraste()
{
    if (const char* t = g_getenv("GTK_THEME"); t && *t) return themeHautContraste(t);
    gchar* nom = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &nom, nullptr);
    const bool oui = nom && themeHautContraste(nom);
    g_free(nom);
    return oui;
}

// L'heure de l'évènement en cours, sinon celle du serveur X (un aller-retour).
guint32 heureX(GtkWidget* w)
{
    if (const guint32 t = gtk_get_current_event_time(); t != GDK_CURRENT_TIME) return t;
    GdkWindow* g = gtk_widget_get_window(w);
    if (g && GDK_IS_X11_WINDOW(g)) return gdk_x11_get_server_time(g);
    return GDK_CURRENT_TIME;
}
}  // namespace

CarteGtk::CarteGtk(GdkMonitor* ecran, GtkWindow* voile)
    : fenetre_(nouvelleFenetreCle()), voile_(voile), saisie_(gtk_im_multicontext_new()),
      prise_(fenetre_), glissement_(GTK_WINDOW(fenetre_))
{
    // La notification de démarrage finit à l'affichage de la carte (montree), pas à celui du
    // voile, montré avant elle.
    gtk_window_set_auto_startup_notification(FALSE);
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
    // Changements de propriétés : l'heure du serveur X se lit par l'un d'eux. Mouvements
    // du pointeur, bouton tenu : le glissement.
    gtk_widget_add_events(fenetre_, GDK_PROPERTY_CHANGE_MASK | GDK_BUTTON1_MOTION_MASK);
    g_signal_connect(fenetre_, "motion-notify-event", G_CALLBACK(mouvement), this);
    prise_.surChangement([this](bool aNous) {
        if (!vue_ || vue_->clavier() == aNous) return;
        vue_->clavier(aNous);
        animer();
    });
    gtk_widget_realize(fenetre_);
    gtk_im_context_set_client_window(saisie_, gtk_widget_get_window(fenetre_));
    effacerDeLAccessibilite(GTK_WIDGET(voile));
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
    cairo_region_t* forme = regionCouverte(masque);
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
    vue_->hautContraste(themeAHautContraste());
    vue_->clavier(prise_.aLeClavier());
    const std::string nom = modele_->raison().empty() ? "Ormiane" : "Ormiane — " + modele_->raison();
    accessible_ = std::make_unique<AccessibleCarte>(
        fenetre_, nom,
        AccessibleCarte::Actions{[this](const std::string& cle) {
                                     if (vue_ && vue_->actionner(cle, maintenant())) animer();
                                     planifierLecture();
                                 },
                                 [this](const std::string& cle) {
                                     if (vue_ && vue_->focaliser(cle, maintenant())) remettreSaisie();
                                     animer();
                                     planifierLecture();
                                 }});
    // Le modèle change : l'image suivante le montre, et l'horloge d'images reprend ; la
    // prise du clavier suit ce que la carte prend. Un nouvel état (soumission, refus, autre
    // page) : rien de composé ne passe à la suite.
    abonnement_ = modele_->observer([this](Propriete p) {
        if (p == Propriete::etat) gtk_im_context_reset(saisie_);
        animer();
        revoirPrise(false);
        planifierLecture();
    });
}

void CarteGtk::oublier()
{
    abonnement_ = {};
    if (lecture_) g_source_remove(lecture_);
    lecture_ = 0;
    vue_.reset();
    prise_.lacher();
}

// Le clavier tenu tant que la carte prend des touches : ni en rideau (le poste est à
// FileMaker qui s'ouvre), ni au départ.
void CarteGtk::revoirPrise(bool reprendre)
{
    bool veut = false;
    if (modele_ && vue_ && affichee_) {
        const ModeleCarte m = ModeleCarte::lire(*modele_);
        veut = !m.fini() && !m.depart;
    }
    if (!veut) prise_.lacher();
    else if (reprendre || !prise_.voulue()) prise_.prendre();
}

void CarteGtk::remettreSaisie() { gtk_im_context_reset(saisie_); }

// Au repos de la boucle : le modèle a fini d'écrire, la lecture le voit tel qu'il est.
void CarteGtk::planifierLecture()
{
    if (!lecture_ && accessible_) lecture_ = g_idle_add(relire, this);
}

gboolean CarteGtk::relire(gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    c->lecture_ = 0;
    // Avant la première image, la vue n'a pas encore relevé le modèle démarré.
    if (!c->vue_ || !c->apparue_) return G_SOURCE_REMOVE;
    const double t = maintenant();
    const std::vector<Controle> controles = c->vue_->lecture(t);
    const std::optional<Role> role = c->vue_->roleFocus(t);
    g_object_set(c->saisie_, "input-purpose",
                 role == Role::motDePasse ? GTK_INPUT_PURPOSE_PASSWORD
                 : role == Role::texte    ? GTK_INPUT_PURPOSE_DIGITS
                                          : GTK_INPUT_PURPOSE_FREE_FORM,
                 nullptr);
    c->accessible_->synchroniser(controles, c->vue_->focus(), gtk_window_is_active(GTK_WINDOW(c->fenetre_)));
    return G_SOURCE_REMOVE;
}

void CarteGtk::montrer()
{
    gtk_widget_show(fenetre_);
    activer();
}

void CarteGtk::apresPremiereImage(std::function<void()> f) { apresPremiereImage_ = std::move(f); }

void CarteGtk::retenirVoile(std::function<void()> repris)
{
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(voile_));
    if (voileRetenu_ || apparue_ || !g) return;
    gdk_window_freeze_updates(g);
    voileRepris_ = std::move(repris);
    voileRetenu_ = g_timeout_add(250, [](gpointer moi) {
        auto* c = static_cast<CarteGtk*>(moi);
        c->voileRetenu_ = 0;  // la source finit ici
        c->degelerVoile();
        return G_SOURCE_REMOVE;
    }, this);
}

void CarteGtk::relacherVoile()
{
    if (!voileRetenu_) return;
    g_source_remove(std::exchange(voileRetenu_, 0));
    degelerVoile();
}

void CarteGtk::degelerVoile()
{
    gdk_window_thaw_updates(gtk_widget_get_window(GTK_WIDGET(voile_)));
    if (auto repris = std::exchange(voileRepris_, nullptr)) repris();
}

void CarteGtk::animer()
{
    gtk_widget_queue_draw(fenetre_);
    if (!tic_) tic_ = gtk_widget_add_tick_callback(fenetre_, tic, this, nullptr);
}

gboolean CarteGtk::tic(GtkWidget* w, GdkFrameClock*, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    // Seules les zones qui changent sont refaites : GTK découpe l'image suivante à elles.
    const double t = maintenant();
    const auto zones = c->vue_ ? c->vue_->zonesChangees(t, date()) : std::nullopt;
    if (!zones) gtk_widget_queue_draw(w);
    else
        for (const Rect& z : *zones) {
            const int x = static_cast<int>(std::floor(z.x)), y = static_cast<int>(std::floor(z.y));
            gtk_widget_queue_draw_area(w, x, y, static_cast<int>(std::ceil(z.x + z.l)) - x,
                                       static_cast<int>(std::ceil(z.y + z.h)) - y);
        }
    if (c->vue_ && c->vue_->anime(t)) return G_SOURCE_CONTINUE;
    c->tic_ = 0;
    return G_SOURCE_REMOVE;
}

// À l'échelle de GDK (GDK_SCALE=2), le facteur est porté par la surface et non par la
// transformation : les images gardées de la vue, qui suivent la transformation, seraient
// faites à l'échelle 1 puis agrandies (floues, et des joints sombres au bord des carrés des
// coins). Le facteur passe donc, le temps du dessin, de la surface de GTK à la transformation
// d'un contexte neuf sur elle, découpé comme celui de GTK : la vue y dessine aux pixels de
// l'écran, composée par le serveur comme à l'échelle 1, sans image de toute la carte recopiée
// à chaque image.
gboolean CarteGtk::dessiner(GtkWidget*, cairo_t* cr, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    cairo_surface_t* cible = cairo_get_target(cr);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cible, &sx, &sy);
    // Une image où la vue ne dessine rien (la première : l'arrivée y part de zéro) n'est que
    // le fond effacé : peinte directement.
    const double t = maintenant();
    if ((sx == 1 && sy == 1) || !c->vue_ || c->vue_->transparente(t)) {
        c->peindre(cr, t);
        return TRUE;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_rectangle_list_t* decoupe = cairo_copy_clip_rectangle_list(cr);
    cairo_surface_set_device_scale(cible, 1, 1);
    cairo_t* ci = cairo_create(cible);
    cairo_scale(ci, sx, sy);
    cairo_transform(ci, &m);
    if (decoupe->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < decoupe->num_rectangles; ++i) {
            const cairo_rectangle_t& r = decoupe->rectangles[i];
            cairo_rectangle(ci, r.x, r.y, r.width, r.height);
        }
        cairo_clip(ci);
    }
    cairo_rectangle_list_destroy(decoupe);
    c->peindre(ci, t);
    cairo_destroy(ci);
    cairo_surface_set_device_scale(cible, sx, sy);
    return TRUE;
}

void CarteGtk::peindre(cairo_t* cr, double t)
{
    auto* c = this;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (c->compose_) cairo_set_source_rgba(cr, 0, 0, 0, 0);
    else cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    if (!c->vue_) return;
    if (!c->apparue_) {
        // Première image : l'arrivée de la carte, puis le modèle démarre.
        c->apparue_ = true;
        c->vue_->apparaitre(t);
        c->animer();
        c->planifierLecture();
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
    if (!c->vue_->transparente(t)) c->relacherVoile();
    if (c->vue_->anime(t) && !c->tic_) c->animer();
}

gboolean CarteGtk::touche(GtkWidget*, GdkEventKey* e, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (!c->vue_) return TRUE;
    const double t = maintenant();
    const guint modifs = e->state & gtk_accelerator_get_default_mod_mask();
    const std::optional<Role> role = c->vue_->roleFocus(t);
    const bool champ = role == Role::motDePasse || role == Role::texte;
    c->planifierLecture();
    c->animer();
    if (champ && modifs == GDK_CONTROL_MASK && (e->keyval == GDK_KEY_v || e->keyval == GDK_KEY_V)) {
        gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), colle, c);
        return TRUE;
    }
    // Champ des chiffres : une touche du rang du haut donne son chiffre, Maj ou non.
    if (role == Role::texte && !(modifs & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
        if (const std::optional<char> chiffre = chiffreDuClavier(e)) {
            gtk_im_context_reset(c->saisie_);
            c->vue_->taper(std::string(1, *chiffre), t);
            return TRUE;
        }
    }
    // Dans un champ, la méthode de saisie voit la touche d'abord, comme dans une entrée GTK.
    // Entrée qui clôt une composition en attente (une touche morte, que la méthode livre alors
    // telle quelle) soumet aussi ce qu'elle vient de livrer ; une méthode qui compose encore, ou
    // qui rendra la touche plus tard (asynchrone), garde la main.
    if (champ) {
        const bool composait = compose(c->saisie_);
        if (gtk_im_context_filter_keypress(c->saisie_, e)) {
            if (entree(e->keyval) && composait && !compose(c->saisie_)) {
                c->vue_->entree(t);
                gtk_im_context_reset(c->saisie_);
            }
            return TRUE;
        }
    }
    switch (e->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        c->vue_->entree(t);
        gtk_im_context_reset(c->saisie_);
        return TRUE;
    case GDK_KEY_Escape: c->vue_->echap(t); return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        // Le focus tourne dans la carte, jamais au dehors. Alt+Tab et ses pareils, que la
        // prise du clavier nous livre au lieu du gestionnaire de fenêtres, ne déplacent rien.
        if (modifs & ~static_cast<guint>(GDK_SHIFT_MASK)) return TRUE;
        c->vue_->tabuler(e->keyval == GDK_KEY_ISO_Left_Tab || (modifs & GDK_SHIFT_MASK), t);
        gtk_im_context_reset(c->saisie_);
        return TRUE;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
        if (!champ) c->vue_->activerFocus(t);
        return TRUE;
    case GDK_KEY_BackSpace:
        if (champ) c->vue_->effacer(t);
        return TRUE;
    default: return TRUE;
    }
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
    c->planifierLecture();
}

void CarteGtk::colle(GtkClipboard*, const gchar* texte, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (!c->vue_ || !texte) return;
    // Une ligne collée : ses sauts de ligne ne soumettent rien.
    std::string ligne(texte, std::strcspn(texte, "\r\n"));
    c->vue_->taper(ligne, maintenant());
    explicit_bzero(ligne.data(), ligne.size());
    c->planifierLecture();
}

gboolean CarteGtk::bouton(GtkWidget*, GdkEventButton* e, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (!c->vue_ || e->type != GDK_BUTTON_PRESS || e->button != GDK_BUTTON_PRIMARY) return TRUE;
    // Un clic rend le clavier à la carte qui l'avait perdu.
    if (!c->prise_.aLeClavier()) c->activer();  // l'heure de ce clic
    if (c->vue_->surCommande(e->x, e->y)) {
        c->vue_->presser(e->x, e->y, maintenant());
        c->animer();
    } else {
        c->glissement_.presser(e);
    }
    return TRUE;
}

gboolean CarteGtk::mouvement(GtkWidget*, GdkEventMotion* e, gpointer moi)
{
    static_cast<CarteGtk*>(moi)->glissement_.bouger(e);
    return TRUE;
}

gboolean CarteGtk::boutonRelache(GtkWidget*, GdkEventButton* e, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (e->button == GDK_BUTTON_PRIMARY) c->glissement_.relacher();
    if (!c->vue_ || e->button != GDK_BUTTON_PRIMARY) return TRUE;
    c->vue_->relacher(e->x, e->y, maintenant());
    c->animer();
    c->planifierLecture();
    return TRUE;
}

// Sans gestionnaire de fenêtres, le clavier ne va qu'à une fenêtre visible : la carte se
// présente encore une fois qu'elle l'est.
gboolean CarteGtk::montree(GtkWidget*, GdkEvent*, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (!c->affichee_) {
        c->affichee_ = true;
        gdk_notify_startup_complete();
    }
    c->activer();
    return FALSE;
}

gboolean CarteGtk::focus(GtkWidget*, GdkEventFocus* e, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    if (e->in) gtk_im_context_focus_in(c->saisie_);
    else gtk_im_context_focus_out(c->saisie_);
    return FALSE;
}

void CarteGtk::clavier(GtkWidget*, GParamSpec*, gpointer moi)
{
    auto* c = static_cast<CarteGtk*>(moi);
    c->revoirActivite();
    c->planifierLecture();  // le focus des contrôles suit celui de la fenêtre
}

void CarteGtk::revoirActivite()
{
    const bool active = gtk_window_is_active(GTK_WINDOW(fenetre_)) || gtk_window_is_active(voile_);
    if (active == active_) return;
    active_ = active;
    // Copie : un traitement peut en inscrire un autre.
    auto traitements = active ? devenueActive_ : quitteActive_;
    for (auto& f : traitements) f();
}

void CarteGtk::activer()
{
    gtk_window_present_with_time(GTK_WINDOW(fenetre_), heureX(fenetre_));
    revoirPrise(true);
}

void CarteGtk::surDevenueActive(std::function<void()> traitement) { devenueActive_.push_back(std::move(traitement)); }
void CarteGtk::surQuitteActive(std::function<void()> traitement) { quitteActive_.push_back(std::move(traitement)); }
