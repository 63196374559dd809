#include "Carte/gtk/AlerteGtk.h"

#include "Socle/Journal.h"

#include <gtk/gtk.h>

namespace {
// Sans gestionnaire de fenêtres, le clavier ne va qu'à une fenêtre visible : l'alerte se
// présente encore une fois qu'elle l'est.
gboolean montree(GtkWidget* w, GdkEvent*, gpointer)
{
    gtk_window_present_with_time(GTK_WINDOW(w), gtk_get_current_event_time());
    return FALSE;
}
}  // namespace

bool alerteGtk(const char* titre, const char* texte)
{
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        noter("aucun écran pour l'alerte");
        return false;
    }
    // Le sombre de la carte et du voile.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    GtkWidget* alerte = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
                                               "%s", titre);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(alerte), "%s", texte);
    // Le nom lu par un lecteur d'écran : le titre français, pas le « Warning » de GTK.
    AtkObject* accessible = gtk_widget_get_accessible(alerte);
    atk_object_set_role(accessible, ATK_ROLE_ALERT);
    atk_object_set_name(accessible, titre);
    atk_object_set_description(accessible, texte);
    GtkWindow* fenetre = GTK_WINDOW(alerte);
    gtk_window_set_title(fenetre, titre);
    gtk_window_set_icon_name(fenetre, "dialog-warning");
    gtk_window_set_position(fenetre, GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(fenetre, TRUE);
    gtk_window_set_resizable(fenetre, FALSE);
    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(alerte), "OK", GTK_RESPONSE_OK);
    gtk_style_context_add_class(gtk_widget_get_style_context(ok), GTK_STYLE_CLASS_SUGGESTED_ACTION);
    gtk_dialog_set_default_response(GTK_DIALOG(alerte), GTK_RESPONSE_OK);
    gtk_widget_grab_default(ok);
    gtk_widget_grab_focus(ok);
    g_signal_connect(alerte, "map-event", G_CALLBACK(montree), nullptr);
    gtk_dialog_run(GTK_DIALOG(alerte));
    gtk_widget_destroy(alerte);
    // La fenêtre retirée du serveur avant la fin du processus.
    gdk_display_flush(gdk_display_get_default());
    return true;
}
