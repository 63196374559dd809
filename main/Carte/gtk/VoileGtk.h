// VoileGtk : le voile, une fenêtre sans bordure sur tout l'écran de la carte, au-dessus des
// fenêtres ordinaires, jamais au clavier, que les clics traversent (forme d'entrée vide).
//
// Montré le premier, la carte juste après lui, au-dessus ; peint seulement après la première
// image où la carte se voit (CarteGtk::retenirVoile), son apparition partant de là.
//
// Il assombrit et floute ce qui est à l'écran : quand l'écran se lit (X11), son image prise
// avant le voile, floutée hors du fil principal (bords compris) puis assombrie à `opacite` ; quand il ne se
// lit pas (XWayland, lecture refusée), un voile sombre de cette opacité avec un compositeur,
// opaque sans. Son alpha va de 0 à 1 en 0,35 s (montrer), de 1 à 0 en 0,28 s (fondre) ; en
// rideau il est opaque d'emblée. Sans compositeur, le fondu passe par l'image de l'écran.
//
// Mémoire : l'écran net est copié par le serveur X dans une surface à lui (gardée sans
// compositeur pour les fondus, rendue avec un compositeur dès que le flou est là) ; le fil de
// fond ne lit que l'écran réduit au quart par le serveur, le floute et le rend, posé une fois
// sur le serveur. Aucune image de l'écran ne reste dans le processus ni n'y repasse à chaque
// image du fondu.
//
// LectureEcran : cette lecture, partie dès que l'écran est ouvert, avant les fenêtres (le thème
// de GTK, qui se lit alors sur le fil principal, la cache). lancer(ecran, boucle) : nullptr
// quand l'écran ne se lit pas (XWayland, autre que X11, copie refusée). Fil principal seulement ;
// le flou revient par la boucle à la fenêtre qui la prend (VoileGtk), gardé s'il arrive avant elle.
#pragma once

#include "Carte/FlouEcran.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>

class Boucle;

class LectureEcran {
public:
    static std::shared_ptr<LectureEcran> lancer(GdkMonitor* ecran, Boucle& boucle);
    ~LectureEcran();
    // Secondes depuis son départ.
    double age() const { return static_cast<double>(g_get_monotonic_time() - depart_) / 1e6; }

private:
    friend class VoileGtk;
    struct Etat;
    LectureEcran() = default;

    cairo_surface_t* ecran_ = nullptr;  // l'écran net, copié par le serveur ; à qui le prend
    TailleQuart quart_{};
    gint64 depart_ = 0;
    std::shared_ptr<Etat> etat_;
};

class VoileGtk {
public:
    // `lecture` : celle de cet écran (LectureEcran::lancer), ou nullptr.
    VoileGtk(GdkMonitor* ecran, double opacite, std::shared_ptr<LectureEcran> lecture);
    VoileGtk(const VoileGtk&) = delete;
    VoileGtk& operator=(const VoileGtk&) = delete;

    // `dessus` : la fenêtre qui reste au-dessus du voile (la carte).
    void montrer(bool opaque, GtkWindow* dessus);
    void fondre(std::function<void()> fini);
    // Peint pour la première fois après une retenue (fenêtre gelée) : l'apparition en cours
    // part d'ici, comme d'un voile montré à cet instant.
    void fonduDepuisMaintenant();
    GtkWindow* fenetre() const { return GTK_WINDOW(fenetre_); }

private:
    static gboolean dessiner(GtkWidget*, cairo_t* cr, gpointer moi);
    static gboolean tic(GtkWidget*, GdkFrameClock* horloge, gpointer moi);
    void animer(double vers, double duree, std::function<void()> fini);
    double alpha(double t) const;
    void prendreLecture(std::shared_ptr<LectureEcran> lecture);
    void recevoirFlou(cairo_surface_t* floue);
    bool attendreLecture();
    void afficher();

    GtkWidget* fenetre_;
    GdkRectangle cadre_{};
    double opacite_;
    bool compose_ = false;
    cairo_surface_t* ecran_ = nullptr;  // l'écran tel qu'il était, net, sur le serveur X
    cairo_surface_t* floue_ = nullptr;  // réduit et flouté ; arrive du fil de fond
    TailleQuart quart_{};
    double de_ = 0, vers_ = 0, debut_ = 0, duree_ = 0;
    guint tic_ = 0;
    bool finale_ = false;  // l'image finale du fondu demandée
    bool enLecture_ = false, montrerApresLecture_ = false;
    std::shared_ptr<LectureEcran> lecture_;
    GtkWindow* dessus_ = nullptr;
    std::function<void()> fini_;
};
