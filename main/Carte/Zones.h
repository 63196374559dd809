// Les champs de saisie : ZoneMotDePasse (saisie, verification) et ZoneCode (code).
//
// Même allure : un emblème (disque sombre, anneau et icône sur un halo) au-dessus de la zone
// de saisie, teinté vert-turquoise, rouge après un refus jusqu'au premier caractère tapé.
// Le mot de passe tapé ne vit que dans le tampon secret de la vue jusqu'à sa soumission (la
// vue n'en dessine que des points) ; les chiffres du code vivent dans le modèle. Dans un
// aperçu, pas de champ vivant : le texte indicatif et un curseur fixe.
#pragma once

#include "Carte/Animation.h"
#include "Carte/Calque.h"
#include "Carte/Dessin.h"
#include "Carte/ModeleCarte.h"
#include "Plateforme/TamponSecret.h"

#include <memory>
#include <string>
#include <string_view>

class ZoneMotDePasse {
public:
    ZoneMotDePasse(const ModeleCarte& m, double t);

    static constexpr double largeur = 320, hauteur = 224;
    // Le texte indicatif du champ vide (et de l'aperçu).
    static constexpr const char* indication = "Mot de passe du poste";

    void suivre(const ModeleCarte& avant, const ModeleCarte& m, double t);
    void dessiner(cairo_t* cr, const Rect& cadre, const ModeleCarte& m, double t) const;

    // Saisie au clavier (vue vivante seulement).
    void taper(std::string_view texte, const ModeleCarte& m, double t);
    void effacerDernier(const ModeleCarte& m, double t);
    // Le mot de passe à soumettre, lu dans son tampon (jamais copié ailleurs par la vue).
    std::string_view saisie() const { return saisie_->vue(); }
    // Après chaque soumission le texte est effacé ; ses points restent tant que la
    // vérification (`enCours`) dure, le champ étant alors inactif.
    void apresSoumission(bool enCours);
    // Le focus du champ : le sien, et le clavier tenu par la fenêtre (sinon il ne se
    // dessine jamais prêt à recevoir).
    bool actif() const { return actif_ && clavier_; }
    void clavier(bool tenu) { clavier_ = tenu; }
    // Le focus du clavier : le contour turquoise du champ.
    void focaliser(bool oui) { actif_ = oui && !apercu_; }
    // Les points montrés (un par caractère tapé).
    size_t caracteres() const { return caracteres_; }
    // L'opacité du texte indicatif (0,38 ; plus sous un thème à haut contraste).
    void opaciteIndication(double o) { indication_ = o; }
    // La capsule du champ, et la flèche de soumission et si elle est active.
    static Rect champ(const Rect& cadre);
    static Rect fleche(const Rect& cadre);
    bool flecheActive(const ModeleCarte& m) const;
    // Les images gardées (emblème, champ, flèche) : oubliées, elles sont refaites.
    void oublier();

private:
    bool refuse(const ModeleCarte& m) const;
    void viserRefus(const ModeleCarte& m, double t, bool anime);
    void dessinerChamp(cairo_t* cr, const Rect& zone, const Rect& texte, double refus, bool vide,
                       const std::string& points) const;
    void vider();

    // Le texte tapé ne vit que là : des pages verrouillées, effacées après chaque soumission,
    // à chaque refus, à la destruction et à la fin du processus.
    std::shared_ptr<TamponSecret> saisie_;
    size_t caracteres_ = 0;  // les points montrés
    bool apercu_;
    bool actif_;
    double indication_ = 0.38;
    bool clavier_ = true;
    Anime refus_;
    mutable Calque embleme_, champ_, fleche_;
};

class ZoneCode {
public:
    ZoneCode(const ModeleCarte& m, double t);

    static constexpr double largeur = 320, hauteur = 224;

    void suivre(const ModeleCarte& avant, const ModeleCarte& m, double t);
    void dessiner(cairo_t* cr, const Rect& cadre, const ModeleCarte& m, double t) const;

    // Boîte i du code (0 à 5) dans le cadre du champ.
    static Rect boite(const Rect& cadre, int i);
    // Les six boîtes ensemble : ce qu'un clic focalise.
    static Rect champ(const Rect& cadre);
    // Comme pour le mot de passe : sans le clavier, aucune boîte courante.
    bool actif() const { return actif_ && clavier_; }
    void clavier(bool tenu) { clavier_ = tenu; }
    void focaliser(bool oui) { actif_ = oui && !apercu_; }
    // Les images gardées (emblème, boîtes, chiffres) : oubliées, elles sont refaites.
    void oublier();

private:
    bool refuse(const ModeleCarte& m) const;

    bool apercu_;
    bool actif_;
    bool clavier_ = true;
    double naissance_;
    Anime refus_;
    Anime chiffres_[6];  // apparition de chaque chiffre
    mutable Calque embleme_, boites_[6], chiffresImages_[6];
};
