// Animation : courbes de temps, ressort, répétitions et valeurs animées de la carte.
//
// Tout est fonction du temps t (secondes, horloge monotone du dessin) : une vue garde
// l'instant où une animation a commencé et en déduit sa valeur à chaque image, si bien
// qu'un aperçu figé n'a qu'à poser les valeurs finales.
#pragma once

#include <optional>

// Courbes de Bézier cubiques usuelles, de (0, 0) à (1, 1).
enum class Courbe { lineaire, entree, sortie, entreeSortie };

// La progression de la courbe pour x dans [0, 1] (bornée hors de l'intervalle).
double appliquer(Courbe courbe, double x);

// Ressort amorti de masse 1 : `reponse` est la période non amortie, `amortissement` la
// fraction de l'amortissement critique (< 1 : léger dépassement avant le repos).
struct Ressort {
    double reponse = 0.45;
    double amortissement = 0.78;

    double valeur(double t) const;   // 0 → 1, avec dépassement
    double duree() const;            // instant où l'écart reste sous 1/1000
};

// Une animation : courbe sur une durée, ou ressort.
struct Animation {
    enum class Genre { courbe, ressort } genre = Genre::courbe;
    Courbe courbe = Courbe::lineaire;
    double secondes = 0;
    Ressort ressort{};

    static Animation avec(Courbe c, double secondes) { return {Genre::courbe, c, secondes, {}}; }
    static Animation aressort(double reponse, double amortissement)
    {
        return {Genre::ressort, Courbe::lineaire, 0, {reponse, amortissement}};
    }
    // Progression après `ecoule` secondes : 0 au départ, 1 à la fin (le ressort peut dépasser).
    double progression(double ecoule) const;
    double duree() const;
};

// Une animation répétée sans fin, avec ou sans retour, qui démarre après `retard`.
// phase(t) : 0 avant le départ ; sans retour, chaque cycle repart de 0 ; avec retour, la
// valeur va de 0 à 1 puis revient à 0.
struct Repetition {
    Animation animation;
    bool retour = false;
    double retard = 0;

    double phase(double ecoule) const;
};

// Une valeur animée : la cible change à un instant, la valeur y va selon l'animation,
// en partant de la valeur montrée à cet instant (une animation interrompue ne saute pas).
class Anime {
public:
    explicit Anime(double valeur = 0) : depart_(valeur), cible_(valeur) {}

    // Nouvelle cible à l'instant t ; sans animation, la valeur saute.
    void viser(double cible, double t, std::optional<Animation> animation);
    double valeur(double t) const;
    double cible() const { return cible_; }
    bool enCours(double t) const;

private:
    double depart_;
    double cible_;
    double debut_ = 0;
    std::optional<Animation> animation_;
};
