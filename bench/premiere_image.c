/* Préchargé par bench/fenetre.py : note les instants (CLOCK_MONOTONIC, en nanosecondes) où la
 * première et la deuxième image d'une fenêtre de 440 points de large (la carte, ou la fenêtre
 * de l'ancre) sont remises au serveur X, une ligne chacune, dans le fichier PREMIERE_IMAGE.
 * La première image de la carte est le début de son arrivée (encore transparente) ; la
 * deuxième est la première qui montre quelque chose. Avec PREMIERE_IMAGE_VOILE, de même la
 * première image de l'autre fenêtre (le voile, plein écran) dans ce fichier-là. Avec
 * IMAGES_COMPTEES (un fichier d'au moins 8 octets), le nombre d'images remises par la fenêtre
 * de 440 points, tenu dans ce fichier partagé (un entier de 64 bits) : le banc le lit quand il
 * veut, sans appel système par image ni XSync. Rien d'autre n'est touché. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Le compteur partagé d'IMAGES_COMPTEES, projeté au premier appel ; NULL sans lui. */
static volatile uint64_t *compteur(void)
{
    static int ouvert;
    static volatile uint64_t *c;
    if (ouvert) return c;
    ouvert = 1;
    const char *chemin = getenv("IMAGES_COMPTEES");
    const int fd = chemin ? open(chemin, O_RDWR | O_CLOEXEC) : -1;
    if (fd < 0) return NULL;
    void *p = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    c = p == MAP_FAILED ? NULL : p;
    return c;
}

void gdk_window_end_draw_frame(GdkWindow *fenetre, GdkDrawingContext *contexte)
{
    static void (*suivante)(GdkWindow *, GdkDrawingContext *);
    static int notes;
    if (!suivante) suivante = (void (*)(GdkWindow *, GdkDrawingContext *))dlsym(RTLD_NEXT, "gdk_window_end_draw_frame");
    static int voile;
    suivante(fenetre, contexte);
    const int carte = gdk_window_get_width(fenetre) == 440;
    volatile uint64_t *n = carte ? compteur() : NULL;
    if (n) ++*n;
    if (carte ? notes >= 2 : voile >= 1) return;
    ++*(carte ? &notes : &voile);
    XSync(GDK_WINDOW_XDISPLAY(fenetre), False); /* l'image est sur le serveur */
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    const char *chemin = getenv(carte ? "PREMIERE_IMAGE" : "PREMIERE_IMAGE_VOILE");
    FILE *f = chemin ? fopen(chemin, "a") : NULL;
    if (!f) return;
    fprintf(f, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
    fclose(f);
}
