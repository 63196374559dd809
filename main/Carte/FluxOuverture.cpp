#include "Carte/FluxOuverture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;
double fraction(double x) { return x - std::floor(x); }
}  // namespace

const std::array<Ruban, 3>& FluxOuverture::rubans()
{
    static const std::array<Ruban, 3> liste{{
        {17, 1.6, 2.2, 0, 2.2, 1.0},
        {12, 2.3, -1.7, 1.3, 1.6, 0.62},
        {8, 3.4, 2.9, 2.6, 1.2, 0.38},
    }};
    return liste;
}

double FluxOuverture::ordonnee(const Ruban& r, double u, double t, double h)
{
    const double cy = 0.42 * h;
    const double enveloppe = std::pow(std::max(0.0, std::sin(pi * u)), 1.6);
    return cy + r.amplitude * enveloppe * std::sin(2 * pi * r.frequence * u + r.vitesse * t + r.phase);
}

FluxOuverture::Etincelle FluxOuverture::etincelle(int k, double t, double h)
{
    const double p = fraction(0.25 * k + 0.22 * t);
    const double s = std::max(0.0, std::sin(pi * p));
    return {p, ordonnee(rubans()[0], p, t, h), std::pow(s, 1.2)};
}

FluxOuverture::Graduation FluxOuverture::graduation(int i, double t)
{
    const double s2 = fraction(0.45 * t);
    const bool majeure = i % 5 == 0;
    const double u = i / 40.0;
    const double g = std::max(0.0, 1 - 9 * std::fabs(u - s2));
    const double base = std::pow(std::max(0.0, std::sin(pi * u)), 0.7);
    const double longueur = (majeure ? 7 : 4) + 5 * g;
    if (g > 0.05) return {u, longueur, true, base * (0.35 + 0.65 * g)};
    return {u, longueur, false, base * (majeure ? 0.34 : 0.17)};
}

void FluxOuverture::dessiner(cairo_t* cr, const Rect& cadre, double date) const
{
    const double t = horloge(date);
    const double w = cadre.l, h = cadre.h;
    cairo_save(cr);
    cairo_translate(cr, cadre.x, cadre.y);
    // Le dégradé de la bande, transparent aux deux bouts ; `force` en multiplie l'alpha (un
    // trait seul peint à l'alpha multiplié donne ce que donnerait son groupe composé à `force`).
    auto motifG = [&](double force) {
        return degrade(0, 0, w, 0, {{0, Couleurs::vert, 0}, {1.0 / 3, Couleurs::vert, force},
                                    {2.0 / 3, Couleurs::turquoise, force}, {1, Couleurs::turquoise, 0}});
    };
    auto tracer = [&](cairo_t* c, const Ruban& r) {
        cairo_new_path(c);
        for (double x = 0; x <= w + 1e-9; x += 2) {
            const double y = ordonnee(r, x / w, t, h);
            if (x == 0) cairo_move_to(c, x, y);
            else cairo_line_to(c, x, y);
        }
    };

    // 1. Les vagues : une lueur floue, puis le trait.
    cairo_pattern_t* teinte = motifG(1);
    for (const Ruban& r : rubans()) {
        // La lueur ne déborde de la crête que de la demi-épaisseur de son trait.
        const double demi = r.amplitude + (r.epaisseur + 3) / 2 + 1;
        const Rect boite{0, 0.42 * h - demi, w, 2 * demi};
        lueurTeinte(cr, boite, [&](cairo_t* c) {
            tracer(c, r);
            cairo_set_line_width(c, r.epaisseur + 3);
            cairo_stroke(c);
        }, teinte, 5, r.force * 0.55);
        if (r.force <= 0.001) continue;
        tracer(cr, r);
        sourceMotif(cr, motifG(std::min(r.force, 1.0)));
        cairo_set_line_width(cr, r.epaisseur);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 10);
        cairo_stroke(cr);
    }
    cairo_pattern_destroy(teinte);

    // 2. Les étincelles sur la première vague : une lueur turquoise (un disque flou), un cœur blanc.
    for (int k = 0; k < 4; ++k) {
        const Etincelle e = etincelle(k, t, h);
        const double px = w * e.u;
        ombre(cr, Rect::centre(px, e.y, 10, 10), [&](cairo_t* c) {
            cercle(c, px, e.y, 5);
            cairo_fill(c);
        }, Couleurs::turquoise, 0.9 * e.eclat, 4);
        if (e.eclat <= 0.001) continue;
        source(cr, Couleurs::blanc, e.eclat);
        cercle(cr, px, e.y, 1.8);
        cairo_fill(cr);
    }

    // 3. La règle de graduations.
    const double yb = h - 6;
    cairo_set_line_width(cr, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (int i = 0; i <= 40; ++i) {
        const Graduation g = graduation(i, t);
        if (g.opacite <= 0) continue;
        const double x = w * g.u;
        cairo_move_to(cr, x, yb);
        cairo_line_to(cr, x, yb - g.longueur);
        source(cr, g.allumee ? Couleurs::vert : Couleurs::blanc, g.opacite);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}
