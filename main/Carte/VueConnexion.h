// VueConnexion : la carte d'identification, vue racine que la fenêtre de la carte héberge
// et que le rendu d'aperçu dessine dans une image.
//
// Elle observe un modèle (Connexion) et ne décide rien d'elle-même : à chaque image elle
// relève les propriétés du modèle, lance les animations de ce qui a changé et dessine le
// logo, la salutation, l'élément central, le titre et l'indice, et la rangée de boutons qui
// appellent les opérations du modèle. Coordonnées : points, origine au coin haut-gauche de
// la fenêtre de la carte (440 × 600, la face de 400 × 560 entourée de sa marge de 20).
//
// Temps : `t` est l'horloge monotone des animations (secondes) ; `date` l'horloge du fond et
// du flux d'ouverture (secondes depuis le 1er janvier 2001). Un aperçu fige tout.
#pragma once

#include "Carte/Animation.h"
#include "Carte/Contraste.h"
#include "Carte/Dessin.h"
#include "Carte/Disposition.h"
#include "Carte/Lecture.h"
#include "Carte/ModeleCarte.h"
#include "Carte/Orbe.h"
#include "Carte/Parcours.h"
#include "Carte/Texte.h"
#include "Carte/Zones.h"

#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Connexion;
class Fond;

class VueConnexion {
public:
    struct Reglage {
        std::optional<std::string> logo;          // chemin du PNG ; absent : texte de repli
        std::function<int()> heure;               // heure locale ; absent : l'horloge du système
    };

    VueConnexion(std::shared_ptr<Connexion> modele, Reglage reglage);
    ~VueConnexion();

    // Au départ du processus, avant toute vue : les polices de la carte se préparent sur des
    // fils de fond (chaufferPolices).
    static void preparerPolices();

    static constexpr double largeur = 400, hauteur = 560, marge = 20;
    static constexpr double largeurCommande = 260, hauteurTextes = 43, hauteurBas = 80;

    // Première apparition : l'arrivée en ressort, puis demarrer() du modèle.
    void apparaitre(double t);
    void dessiner(cairo_t* cr, double t, double date);

    // Événements de la fenêtre (coordonnées de la fenêtre de la carte).
    void presser(double x, double y, double t);
    void relacher(double x, double y, double t);
    void entree(double t);           // Entrée : action par défaut, ou soumission du champ
    void echap(double t);            // Échap : « Annuler » s'il est actif
    void taper(std::string_view texte, double t);
    void effacer(double t);
    // Un bouton actif ou le champ central sous (x, y) : ailleurs, tirer la carte la déplace.
    bool surCommande(double x, double y) const;
    // La fenêtre tient le clavier ou l'a perdu : le champ ne se dessine actif qu'en le tenant.
    void clavier(bool tenu) { clavier_ = tenu; }
    bool clavier() const { return clavier_; }

    // Clavier seul : Tab et Maj+Tab (`arriere`) passent au contrôle suivant, en boucle dans la
    // carte, et montrent l'anneau de focus ; un clic le cache.
    void tabuler(bool arriere, double t);
    // Espace : le bouton qui a le focus agit ; faux sans bouton au focus.
    bool activerFocus(double t);
    // Le contrôle de clé `cle` (Lecture) agit comme sous un clic ; faux s'il n'y est pas ou est
    // inactif. Le focus, de même ; faux si le contrôle n'est pas focalisable.
    bool actionner(const std::string& cle, double t);
    bool focaliser(const std::string& cle, double t);
    // Ce qui a le focus : sa clé, et son rôle (un champ reçoit la frappe, un bouton non).
    const std::optional<std::string>& focus() const { return focus_; }
    std::optional<Role> roleFocus(double t);
    // La carte pour les technologies d'assistance, à l'instant `t`.
    std::vector<Controle> lecture(double t);
    // Thème à haut contraste : textes secondaires à 4,5:1 au moins.
    void hautContraste(bool oui);

    // Une animation est en cours : la fenêtre redessine à chaque image.
    bool anime(double t) const;
    // Ce que l'image de l'instant (t, date) change par rapport à la dernière dessinée, en
    // points entiers de la fenêtre : les zones de l'élément central et du flux d'ouverture
    // quand rien d'autre ne bouge (le fond n'a pas avancé, aucune transition en cours) ;
    // nullopt : toute la carte. Une image découpée à ces zones est identique, dedans, à une image entière : le
    // fond n'avance que dans une image qui couvre toute la face.
    std::optional<std::vector<Rect>> zonesChangees(double t, double date) const;
    // L'image à l'instant `t` ne dessinerait rien (avant l'arrivée, ou après le départ).
    bool transparente(double t) const;
    // Oublie les images gardées d'une image à l'autre (fond, couches fixes) : l'image suivante
    // les refait, identiques. Rend leur mémoire quand la carte est cachée.
    void oublierImages();
    const Disposition& disposition() const { return disposition_; }
    std::string salutation() const;

private:
    double opacite(double t) const;
    void suivre(double t);
    AjoutsVue ajouts() const;
    Ordre ordre() const;
    void majFocus(bool nouvellePage);
    void appliquerFocus();
    void dessinerAnneau(cairo_t* cr, const Rect& cadre, double opacite) const;
    void agir(Action action);
    void soumettreMotDePasse(ZoneMotDePasse& zone);
    void dessinerFond(cairo_t* cr, double date);
    void dessinerFace(cairo_t* cr, double t, double date);
    void dessinerCentre(cairo_t* cr, double t);
    void dessinerTextes(cairo_t* cr, double t);
    void dessinerBas(cairo_t* cr, double t, double date);

    struct Central;
    struct Images;
    void tenirClavier(Central& c) const;

    std::shared_ptr<Connexion> modele_;
    Reglage reglage_;
    ModeleCarte vu_;
    Disposition disposition_;
    cairo_surface_t* logo_ = nullptr;
    std::unique_ptr<Fond> fond_;
    std::unique_ptr<Images> images_;
    cairo_surface_t* imageFond_ = nullptr;  // image du fond pour horlogeFond_
    double horlogeFond_ = -1, echelleFond_ = 0;
    bool faceEntiere_ = true;  // l'image en cours couvre toute la face (sinon le fond reste)
    bool premier_ = true;
    bool clavier_ = true;

    Anime apparue_, depart_, secousse_, bascule_, flux_;
    Textes anciensTextes_;
    Anime fonduTextes_{1};
    std::string ancienSalut_;
    Anime fonduSalut_{1};
    std::vector<std::unique_ptr<Central>> centraux_;
    std::optional<Action> presse_;
    Anime appui_;
    std::optional<std::string> focus_;
    bool anneau_ = false;  // on avance au clavier : l'anneau de focus est dessiné
    OpacitesTextes opacites_;
};
