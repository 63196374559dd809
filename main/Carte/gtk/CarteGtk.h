// CarteGtk : la fenêtre de la carte (FenetreCle), et l'activité de l'application.
//
// Une fenêtre sans bordure de 440 × 600 points, centrée en largeur, son centre 30 points
// au-dessus de celui de l'écran, au-dessus du voile, qui prend le clavier, avec une ombre,
// déplaçable en tirant son fond. Coins arrondis par un visuel RGBA avec un compositeur, par
// une forme de fenêtre sans (jamais de coins noirs). Elle héberge VueConnexion, dessinée au
// rythme de l'horloge d'images tant que quelque chose bouge, et aucune image sinon.
//
// Clavier : quand un champ a le focus, la méthode de saisie GTK voit chaque touche d'abord,
// comme dans une entrée GTK (touches mortes, composition, disposition du clavier), et la vue
// range le texte dans le champ du mot de passe ou dans les chiffres du code ; elle est remise
// à zéro à chaque soumission, refus et changement de page. Dans le champ du code, les touches
// du rang du haut donnent leur chiffre, Maj ou non (AZERTY). Tab et Maj+Tab déplacent le focus
// entre les contrôles de la carte, en boucle ; Espace et Entrée font agir le bouton qui a le
// focus ; Entrée dans un champ soumet ; Échap annule ; Ctrl+V colle.
//
// Accessibilité : la fenêtre est une FenetreCle ; ses contrôles dessinés sont exposés par
// AccessibleCarte, repris au repos de la boucle après chaque changement.
//
// Clavier tenu (PriseClavier) tant que la carte prend des touches (ni rideau ni départ) :
// pris à l'affichage et à chaque activation, rendu quand la carte part et à la fin. Sans
// lui (autre prise, focus parti), le champ se dessine inactif ; un clic le reprend.
//
// Application : active tant qu'une de nos fenêtres a le clavier ; activer() présente la carte
// avec l'heure de l'évènement en cours, sinon l'heure du serveur X (jamais 0, que les
// gestionnaires de fenêtres prennent pour une demande fautive). La notification de
// démarrage finit quand la carte est affichée, pas avec le voile.
#pragma once

#include "Carte/VueConnexion.h"
#include "Carte/gtk/AccessibleCarte.h"
#include "Carte/gtk/Glissement.h"
#include "Carte/gtk/PriseClavier.h"
#include "Identification/Connexion.h"
#include "Plateforme/Application.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

class CarteGtk final : public Application {
public:
    static constexpr int largeur = 440, hauteur = 600;

    CarteGtk(GdkMonitor* ecran, GtkWindow* voile);
    CarteGtk(const CarteGtk&) = delete;
    CarteGtk& operator=(const CarteGtk&) = delete;

    void heberger(std::shared_ptr<Connexion> modele, VueConnexion::Reglage reglage);
    void montrer();
    // `f` une fois, juste après la première image de la carte (l'image partie) : ce qui ne
    // doit pas la retarder. `f` doit rendre la main vite.
    void apresPremiereImage(std::function<void()> f);
    // Le voile, montré avant la carte, ne se peint qu'après la première image où la carte se
    // voit (un quart de seconde au plus) : cette image ne l'attend pas. Jusque-là la fenêtre
    // du voile, gelée, laisse voir l'écran tel quel, comme son fondu à zéro ; `repris` est
    // appelé au dégel (le fondu du voile part de là).
    void retenirVoile(std::function<void()> repris);
    // Défait la vue : le mot de passe en cours de saisie est effacé (à la fin du processus).
    void oublier();
    GtkWindow* fenetre() const { return GTK_WINDOW(fenetre_); }

    bool active() const override { return active_; }
    void activer() override;
    void surDevenueActive(std::function<void()> traitement) override;
    void surQuitteActive(std::function<void()> traitement) override;

private:
    static gboolean dessiner(GtkWidget*, cairo_t* cr, gpointer moi);
    static gboolean tic(GtkWidget*, GdkFrameClock*, gpointer moi);
    static gboolean touche(GtkWidget*, GdkEventKey* e, gpointer moi);
    static gboolean toucheRelachee(GtkWidget*, GdkEventKey* e, gpointer moi);
    static gboolean bouton(GtkWidget*, GdkEventButton* e, gpointer moi);
    static gboolean boutonRelache(GtkWidget*, GdkEventButton* e, gpointer moi);
    static gboolean mouvement(GtkWidget*, GdkEventMotion* e, gpointer moi);
    static void clavier(GtkWidget*, GParamSpec*, gpointer moi);
    static void saisi(GtkIMContext*, const gchar* texte, gpointer moi);
    static void colle(GtkClipboard*, const gchar* texte, gpointer moi);
    static gboolean montree(GtkWidget*, GdkEvent*, gpointer moi);
    static gboolean focus(GtkWidget*, GdkEventFocus* e, gpointer moi);
    static gboolean relire(gpointer moi);
    void planifierLecture();
    void remettreSaisie();
    void peindre(cairo_t* cr, double t);
    void animer();
    void former();
    void revoirActivite();
    void revoirPrise(bool reprendre);
    void relacherVoile();
    void degelerVoile();

    GtkWidget* fenetre_;
    GtkWindow* voile_;
    GtkIMContext* saisie_;
    PriseClavier prise_;
    Glissement glissement_;
    bool compose_ = false;
    bool active_ = false;
    bool apparue_ = false;
    bool affichee_ = false;
    guint tic_ = 0;
    guint voileRetenu_ = 0;  // la borne de la retenue du voile, tant qu'il est retenu
    std::function<void()> voileRepris_;
    std::shared_ptr<Connexion> modele_;
    std::unique_ptr<VueConnexion> vue_;
    Connexion::Abonnement abonnement_;
    std::vector<std::function<void()>> devenueActive_, quitteActive_;
    std::function<void()> apresPremiereImage_;
    std::unique_ptr<AccessibleCarte> accessible_;
    guint lecture_ = 0;
};
