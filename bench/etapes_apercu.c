// Jalons de `pavoix apercu`, pour le banc (jamais chargé hors de lui) : préchargée par
// LD_PRELOAD, cette bibliothèque note l'heure et le temps processeur du processus (tous fils
// compris) au premier passage de chaque jalon, et les écrit à la sortie dans le fichier nommé
// par ETAPES_APERCU, une ligne « jalon mur_ms cpu_ms ». Le mur part de ETAPES_T0_NS (horloge
// monotone, notée par le lanceur juste avant de lancer le processus).
//   chargement    constructeur de cette bibliothèque (exécutable et bibliothèques liés)
//   module        dlopen appelé (le cœur a démarré) ; module_fin : dlopen rendu
//   logo          lecture du PNG du logo ; logo_fin
//   polices       carte des polices demandée ; polices_fin : première mise en page mesurée
//   png           encodage commencé ; png_fin : encodeur libéré
//   ecrit         fichier posé sur la cible (rename, renameat, renameat2 ou linkat rendu)
//   sortie        _exit appelé (ou destructeur de cette bibliothèque)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { CHARGEMENT, MODULE, MODULE_FIN, LOGO, LOGO_FIN, POLICES, POLICES_FIN, PNG, PNG_FIN, ECRIT, SORTIE, N };
static const char* const noms[N] = {"chargement", "module", "module_fin", "logo",   "logo_fin", "polices",
                                    "polices_fin", "png",   "png_fin",    "ecrit",  "sortie"};
static double mur[N], cpu[N];
static int vu[N], ecrit;

static double ms(clockid_t horloge)
{
    struct timespec t;
    clock_gettime(horloge, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void jalon(int i)
{
    if (vu[i]) return;
    vu[i] = 1;
    mur[i] = ms(CLOCK_MONOTONIC);
    cpu[i] = ms(CLOCK_PROCESS_CPUTIME_ID);
}

static void* suivant(const char* nom)
{
    void* f = dlsym(RTLD_NEXT, nom);
    if (!f) abort();
    return f;
}

// Les bibliothèques du module sont chargées en local : on les cherche par leur nom, déjà ouvertes.
static void* dans(const char* bibliotheque, const char* nom)
{
    void* b = dlopen(bibliotheque, RTLD_LAZY | RTLD_NOLOAD);
    void* f = b ? dlsym(b, nom) : NULL;
    if (!f) abort();
    return f;
}

__attribute__((constructor)) static void debut(void) { jalon(CHARGEMENT); }

static void ecrire(void)
{
    jalon(SORTIE);
    if (ecrit++) return;
    const char* chemin = getenv("ETAPES_APERCU");
    const char* t0 = getenv("ETAPES_T0_NS");
    if (!chemin) return;
    FILE* f = fopen(chemin, "a");
    if (!f) return;
    const double origine = t0 ? (double)strtoull(t0, NULL, 10) / 1e6 : mur[CHARGEMENT];
    for (int i = 0; i < N; ++i)
        if (vu[i]) fprintf(f, "%s %.3f %.3f\n", noms[i], mur[i] - origine, cpu[i]);
    fclose(f);
}

// L'exécutable sort par _exit (sans destructeurs) : c'est là qu'on écrit.
__attribute__((destructor)) static void fin(void) { ecrire(); }

void _exit(int statut)
{
    static void (*vrai)(int);
    if (!vrai) vrai = (void (*)(int))suivant("_exit");
    ecrire();
    vrai(statut);
    abort();
}

void* dlopen(const char* fichier, int mode)
{
    static void* (*vrai)(const char*, int);
    if (!vrai) vrai = (void* (*)(const char*, int))suivant("dlopen");
    const int carte = fichier && strstr(fichier, "pavoix-apercu") != NULL;
    if (carte) jalon(MODULE);
    void* r = vrai(fichier, mode);
    if (carte) jalon(MODULE_FIN);
    return r;
}

void* cairo_image_surface_create_from_png(const char* fichier)
{
    static void* (*vrai)(const char*);
    if (!vrai) vrai = (void* (*)(const char*))dans("libcairo.so.2", "cairo_image_surface_create_from_png");
    jalon(LOGO);
    void* r = vrai(fichier);
    jalon(LOGO_FIN);
    return r;
}

void* pango_cairo_font_map_get_default(void)
{
    static void* (*vrai)(void);
    if (!vrai) vrai = (void* (*)(void))dans("libpangocairo-1.0.so.0", "pango_cairo_font_map_get_default");
    jalon(POLICES);
    return vrai();
}

void pango_layout_get_extents(void* mise, void* encre, void* logique)
{
    static void (*vrai)(void*, void*, void*);
    if (!vrai) vrai = (void (*)(void*, void*, void*))dans("libpango-1.0.so.0", "pango_layout_get_extents");
    vrai(mise, encre, logique);
    jalon(POLICES_FIN);
}

// L'écrivain de Cairo (avant) et libpng appelée directement (après) passent tous deux ici.
void* png_create_write_struct(const char* version, void* erreur, void* f1, void* f2)
{
    static void* (*vrai)(const char*, void*, void*, void*);
    if (!vrai) vrai = (void* (*)(const char*, void*, void*, void*))dans("libpng16.so.16", "png_create_write_struct");
    jalon(PNG);
    return vrai(version, erreur, f1, f2);
}

void png_destroy_write_struct(void* png, void* info)
{
    static void (*vrai)(void*, void*);
    if (!vrai) vrai = (void (*)(void*, void*))dans("libpng16.so.16", "png_destroy_write_struct");
    vrai(png, info);
    jalon(PNG_FIN);
}

int rename(const char* ancien, const char* nouveau)
{
    static int (*vrai)(const char*, const char*);
    if (!vrai) vrai = (int (*)(const char*, const char*))suivant("rename");
    const int r = vrai(ancien, nouveau);
    jalon(ECRIT);
    return r;
}

int renameat(int da, const char* ancien, int dn, const char* nouveau)
{
    static int (*vrai)(int, const char*, int, const char*);
    if (!vrai) vrai = (int (*)(int, const char*, int, const char*))suivant("renameat");
    const int r = vrai(da, ancien, dn, nouveau);
    jalon(ECRIT);
    return r;
}

int renameat2(int da, const char* ancien, int dn, const char* nouveau, unsigned int drapeaux)
{
    static int (*vrai)(int, const char*, int, const char*, unsigned int);
    if (!vrai) vrai = (int (*)(int, const char*, int, const char*, unsigned int))suivant("renameat2");
    const int r = vrai(da, ancien, dn, nouveau, drapeaux);
    jalon(ECRIT);
    return r;
}

int linkat(int da, const char* ancien, int dn, const char* nouveau, int drapeaux)
{
    static int (*vrai)(int, const char*, int, const char*, int);
    if (!vrai) vrai = (int (*)(int, const char*, int, const char*, int))suivant("linkat");
    const int r = vrai(da, ancien, dn, nouveau, drapeaux);
    jalon(ECRIT);
    return r;
}
