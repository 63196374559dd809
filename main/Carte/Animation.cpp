/*
 * Turns elapsed seconds into progress, then progress into displayed values. Timing curves and
 * springs feed Animation::progression, which Repetition folds into cycles and Anime uses to blend
 * from a start value to a target. Nothing ticks here: results depend on the time passed in, and
 * only Anime::viser changes stored state.
 */
#include "Carte/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
struct Bezier {
    double x1, y1, x2, y2;

    static double coord(double a, double b, double s)
    {
        // B(s) = 3(1-s)²s a + 3(1-s)s² b + s³
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    }
    static double derivee(double a, double b, double s)
    {
        const double u = 1 - s;
        return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
    }
    // Finds the parameter s whose horizontal coordinate is x, then returns the height there; s
    // itself is not time.
    double y(double x) const
    {
        // Newton, puis dichotomie si la pente est trop faible.
        double s = x;
        for (int i = 0; i < 8; ++i) {
            const double ecart = coord(x1, x2, s) - x;
            if (std::fabs(ecart) < 1e-7) return coord(y1, y2, s);
            const double d = derivee(x1, x2, s);
            // A near-zero slope would throw the Newton step far away, so bisection restarts from x
            // on [0, 1].
            if (std::fabs(d) < 1e-6) break;
            s -= ecart / d;
        }
        double bas = 0, haut = 1;
        s = x;
        for (int i = 0; i < 40; ++i) {
            const double v = coord(x1, x2, s);
            if (std::fabs(v - x) < 1e-7) break;
            (v < x ? bas : haut) = s;
            s = (bas + haut) / 2;
        }
        return coord(y1, y2, s);
    }
};
}  // namespace

double appliquer(Courbe courbe, double x)
{
    x = std::clamp(x, 0.0, 1.0);
    switch (courbe) {
    case Courbe::lineaire: return x;
    case Courbe::entree: return Bezier{0.42, 0, 1, 1}.y(x);
    case Courbe::sortie: return Bezier{0, 0, 0.58, 1}.y(x);
    case Courbe::entreeSortie: return Bezier{0.42, 0, 0.58, 1}.y(x);
    }
    return x;
}

double Ressort::valeur(double t) const
{
    if (t <= 0) return 0;
    const double w0 = 2 * std::numbers::pi / reponse;
    const double z = amortissement;
    // From z = 1 the oscillating form below would divide by zero or take the root of a negative
    // number.
    if (z >= 1) {
        // Critique (ou au-delà, traité comme critique) : pas de dépassement.
        return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    }
    const double wd = w0 * std::sqrt(1 - z * z);
    return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + (z * w0 / wd) * std::sin(wd * t));
}

double Ressort::duree() const
{
    // L'enveloppe e^(-ζω t) × (1 + ζω/ωd) passe sous 1/1000.
    const double w0 = 2 * std::numbers::pi / reponse;
    // The floor of 0.05 keeps the duration finite without damping. At z = 1 the factor 11 covers
    // the growing 1 + w0·t, about 10.3 at the returned instant.
    const double z = std::clamp(amortissement, 0.05, 1.0);
    const double facteur = z < 1 ? 1 + z / std::sqrt(1 - z * z) : 1 + 10.0;
    return std::log(1000 * facteur) / (z * w0);
}

double Animation::progression(double ecoule) const
{
    // The spring snaps to exactly 1 once its remaining gap is negligible.
    if (genre == Genre::ressort) return ecoule >= duree() ? 1.0 : ressort.valeur(ecoule);
    if (secondes <= 0) return 1;
    return appliquer(courbe, ecoule / secondes);
}

double Animation::duree() const { return genre == Genre::ressort ? ressort.duree() : secondes; }

// With a 2 s animation, a delay of 1 and ecoule = 4.5, cycles is 1.75: the animation is read at
// 1.5 s, or at 0.5 s with retour.
double Repetition::phase(double ecoule) const
{
    const double t = ecoule - retard;
    const double d = animation.duree();
    if (t <= 0 || d <= 0) return 0;
    const double cycles = t / d;
    const double n = std::floor(cycles);
    const double x = cycles - n;
    if (!retour) return animation.progression(x * d);
    // Les cycles impairs reviennent en arrière.
    const bool impair = std::fmod(n, 2.0) != 0;
    return animation.progression((impair ? 1 - x : x) * d);
}

void Anime::viser(double cible, double t, std::optional<Animation> animation)
{
    // Must come first: valeur(t) still needs the old target, start and animation.
    depart_ = valeur(t);
    cible_ = cible;
    debut_ = t;
    animation_ = animation;
}

double Anime::valeur(double t) const
{
    if (!animation_) return cible_;
    const double p = animation_->progression(t - debut_);
    // A spring passes 1 before it settles, so p alone cannot signal the end.
    if (p >= 1 && t - debut_ >= animation_->duree()) return cible_;
    return depart_ + (cible_ - depart_) * p;
}

bool Anime::enCours(double t) const { return animation_ && t - debut_ < animation_->duree(); }
