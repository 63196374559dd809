/* L'ancre du banc de la carte : le plus simple programme GTK 3 qui ouvre une fenêtre de la
 * taille de la carte et y dessine un rectangle. Même écran, même bibliothèque, même chemin
 * d'image (premiere_image.so) que la carte. */
#include <gtk/gtk.h>

static gboolean dessiner(GtkWidget *w, cairo_t *cr, gpointer donnees)
{
    (void)w;
    (void)donnees;
    cairo_set_source_rgb(cr, 0.1, 0.4, 0.3);
    cairo_rectangle(cr, 20, 20, 400, 560);
    cairo_fill(cr);
    return TRUE;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    GtkWidget *f = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(f), FALSE);
    gtk_widget_set_size_request(f, 440, 600);
    gtk_widget_set_app_paintable(f, TRUE);
    g_signal_connect(f, "draw", G_CALLBACK(dessiner), NULL);
    gtk_widget_show(f);
    gtk_main();
    return 0;
}
