/* L'ancre du banc de la carte : le plus simple programme GTK 3 qui montre une carte de
 * 440 × 600 points sans bordure, translucide (visuel RGBA quand l'écran en a un), avec une
 * ligne de texte. Même écran, même bibliothèque, même chemin d'image (premiere_image.so) que
 * la carte. Avec --lueur, la carte redessine toute sa surface à chaque image (horloge de
 * l'écran) avec une lueur qui se déplace : l'ancre du processeur d'une carte animée. */
#include <gtk/gtk.h>
#include <math.h>
#include <string.h>

static gboolean lueur;

static gboolean dessiner(GtkWidget *w, cairo_t *cr, gpointer donnees)
{
    (void)donnees;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0.08, 0.1, 0.12, 0.85);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (lueur) {
        const double t = g_get_monotonic_time() / 1e6;
        const double x = 220 + 120 * cos(t), y = 300 + 160 * sin(t * 0.7);
        cairo_pattern_t *p = cairo_pattern_create_radial(x, y, 0, x, y, 200);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.3, 0.6, 1, 0.6);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.3, 0.6, 1, 0);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    }
    PangoLayout *ligne = gtk_widget_create_pango_layout(w, "Bonjour Léa");
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 140, 280);
    pango_cairo_show_layout(cr, ligne);
    g_object_unref(ligne);
    return TRUE;
}

static gboolean tic(GtkWidget *w, GdkFrameClock *horloge, gpointer donnees)
{
    (void)horloge;
    (void)donnees;
    gtk_widget_queue_draw(w);
    return G_SOURCE_CONTINUE;
}

int main(int argc, char **argv)
{
    lueur = argc > 1 && strcmp(argv[1], "--lueur") == 0;
    gtk_init(&argc, &argv);
    GtkWidget *f = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GdkVisual *rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(f));
    if (rgba) gtk_widget_set_visual(f, rgba);
    gtk_window_set_decorated(GTK_WINDOW(f), FALSE);
    gtk_widget_set_size_request(f, 440, 600);
    gtk_widget_set_app_paintable(f, TRUE);
    g_signal_connect(f, "draw", G_CALLBACK(dessiner), NULL);
    if (lueur) gtk_widget_add_tick_callback(f, tic, NULL, NULL);
    gtk_widget_show(f);
    gtk_main();
    return 0;
}
