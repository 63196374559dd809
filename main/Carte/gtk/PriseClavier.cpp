#include "Carte/gtk/PriseClavier.h"

#include "Socle/Journal.h"
#include "Socle/Processus.h"

namespace {
constexpr guint pasEssai = 50;  // ms
constexpr int essaisMax = 20;   // une seconde
bool ditAuJournal = false;
}  // namespace

PriseClavier::PriseClavier(GtkWidget* fenetre) : fenetre_(fenetre)
{
    gtk_widget_add_events(fenetre_, GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(fenetre_, "grab-broken-event", G_CALLBACK(cassee), this);
    g_signal_connect(fenetre_, "focus-in-event", G_CALLBACK(focus), this);
    g_signal_connect(fenetre_, "focus-out-event", G_CALLBACK(focus), this);
    // La sortie passe par _exit : le serveur rendrait la prise avec la connexion, mais
    // rien ne doit dépendre de l'ordre de fermeture.
    avantLaFin([this] {
        lacher();
        gdk_display_flush(gtk_widget_get_display(fenetre_));
    });
}

void PriseClavier::prendre()
{
    voulue_ = true;
    if (tenue_) return;
    essais_ = 0;
    arreterEssais();
    essayer();
}

void PriseClavier::lacher()
{
    voulue_ = false;
    arreterEssais();
    if (!tenue_) return;
    gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(fenetre_)));
    changer(false, focus_);
}

void PriseClavier::essayer()
{
    if (!voulue_ || tenue_) return;
    GdkWindow* g = gtk_widget_get_window(fenetre_);
    // Pas encore visible : la prise viendra de l'affichage.
    if (!g || !gdk_window_is_viewable(g)) return;
    GdkSeat* siege = gdk_display_get_default_seat(gtk_widget_get_display(fenetre_));
    const GdkGrabStatus s =
        gdk_seat_grab(siege, g, GDK_SEAT_CAPABILITY_KEYBOARD, FALSE, nullptr, nullptr, nullptr, nullptr);
    if (s == GDK_GRAB_SUCCESS) {
        changer(true, true);
        return;
    }
    if (s == GDK_GRAB_NOT_VIEWABLE) return;
    if (++essais_ < essaisMax) {
        attente_ = g_timeout_add(pasEssai, reessayer, this);
        return;
    }
    if (!ditAuJournal) {
        ditAuJournal = true;
        noter("clavier tenu par un autre programme : la carte ne le reçoit pas");
    }
    changer(false, focus_);
}

gboolean PriseClavier::reessayer(gpointer moi)
{
    auto* p = static_cast<PriseClavier*>(moi);
    p->attente_ = 0;
    p->essayer();
    return G_SOURCE_REMOVE;
}

gboolean PriseClavier::cassee(GtkWidget*, GdkEvent* e, gpointer moi)
{
    auto* p = static_cast<PriseClavier*>(moi);
    // Seulement une prise du clavier, et pas le passage à une autre de nos fenêtres.
    if (e->grab_broken.keyboard && !e->grab_broken.implicit && p->tenue_) p->changer(false, p->focus_);
    return FALSE;
}

gboolean PriseClavier::focus(GtkWidget*, GdkEventFocus* e, gpointer moi)
{
    auto* p = static_cast<PriseClavier*>(moi);
    if (!e->in) {
        p->changer(p->tenue_, false);
        return FALSE;
    }
    // Le focus revenu (clic, présentation) : la prise perdue est reprise.
    p->changer(p->tenue_, true);
    if (p->voulue_ && !p->tenue_ && !p->attente_) {
        p->essais_ = 0;
        p->essayer();
    }
    return FALSE;
}

void PriseClavier::changer(bool tenue, bool focus)
{
    const bool avant = aLeClavier();
    tenue_ = tenue;
    focus_ = focus;
    // Toujours dit quand ce n'est pas à nous, même sans changement : la carte se dessine
    // sans le clavier.
    if (changement_ && (avant != aLeClavier() || !aLeClavier())) changement_(aLeClavier());
}

void PriseClavier::arreterEssais()
{
    if (attente_) g_source_remove(attente_);
    attente_ = 0;
}
