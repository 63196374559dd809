#include "Carte/FluxOuverture.h"

#include "Carte/Calque.h"
#include "Carte/FluxDirect.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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
    // La phase ramenée à un tour : l'horloge vaut des centaines de millions de secondes, le sinus
    // d'un tel angle passe par une réduction lente sans rien y gagner en justesse.
    return cy + r.amplitude * enveloppe * std::sin(2 * pi * r.frequence * u + std::fmod(r.vitesse * t, 2 * pi) + r.phase);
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

void FluxOuverture::dessiner(cairo_t* cr, const Rect& cadre, double date) const { dessiner(cr, cadre, date, true); }

void FluxOuverture::dessinerParCairo(cairo_t* cr, const Rect& cadre, double date) const { dessiner(cr, cadre, date, false); }

void FluxOuverture::dessiner(cairo_t* cr, const Rect& cadre, double date, bool direct) const
{
    const double t = horloge(date);
    const double w = cadre.l, h = cadre.h;
    cairo_save(cr);
    cairo_translate(cr, cadre.x, cadre.y);
    direct = direct && composerFluxDirect(cr, w, h, t, travail_, image_);
    // Le dégradé de la bande, transparent aux deux bouts ; `force` en multiplie l'alpha (un
    // trait seul peint à l'alpha multiplié donne ce que donnerait son groupe composé à `force`).
    auto motifG = [&](double force) {
        return degrade(0, 0, w, 0, {{0, Couleurs::vert, 0}, {1.0 / 3, Couleurs::vert, force},
                                    {2.0 / 3, Couleurs::turquoise, force}, {1, Couleurs::turquoise, 0}});
    };
    // Les points de chaque vague, tous les 2 points en x, calculés une fois pour sa lueur et son
    // trait ; l'enveloppe, qui ne dépend que de x, une fois pour les trois.
    // (Le chemin direct a déjà posé les vagues : rien à calculer pour elles.)
    std::vector<double> enveloppes;
    if (!direct)
        for (double x = 0; x <= w + 1e-9; x += 2) enveloppes.push_back(std::pow(std::max(0.0, std::sin(pi * x / w)), 1.6));
    std::vector<double> ys(enveloppes.size());
    auto calculer = [&](const Ruban& r) {
        const double phase = std::fmod(r.vitesse * t, 2 * pi) + r.phase;
        for (size_t k = 0; k < ys.size(); ++k)
            ys[k] = 0.42 * h + r.amplitude * enveloppes[k] * std::sin(2 * pi * r.frequence * (2.0 * k / w) + phase);
    };
    auto tracer = [&](cairo_t* c) {
        cairo_new_path(c);
        cairo_move_to(c, 0, ys[0]);
        for (size_t k = 1; k < ys.size(); ++k) cairo_line_to(c, 2.0 * k, ys[k]);
    };
    // La couverture du trait de la lueur, colonne par colonne du calque : elle est floutée juste
    // après, un trait exact n'y changerait rien de visible. Chaque colonne reçoit l'intervalle
    // vertical que couvre un trait d'épaisseur e autour de la vague (e × √(1 + pente²)), les
    // bouts coupés droit en x = 0 et x = w.
    auto couvrir = [&](cairo_t* c, double epaisseur) {
        cairo_matrix_t m;
        cairo_get_matrix(c, &m);
        cairo_surface_t* s = cairo_get_target(c);
        if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0 || cairo_image_surface_get_format(s) != CAIRO_FORMAT_A8) {
            tracer(c);
            cairo_set_line_width(c, epaisseur);
            cairo_stroke(c);
            return;
        }
        cairo_surface_flush(s);
        unsigned char* d = cairo_image_surface_get_data(s);
        const int l = cairo_image_surface_get_width(s), hs = cairo_image_surface_get_height(s);
        const int pas = cairo_image_surface_get_stride(s);
        const double gauche = m.x0, droite = m.x0 + w * m.xx;  // bouts de la vague, pixels du calque
        const size_t dernier = ys.size() - 1;
        for (int i = std::max(0, static_cast<int>(std::floor(gauche))); i < std::min(l, static_cast<int>(std::ceil(droite))); ++i) {
            const double fx = std::min(i + 1.0, droite) - std::max(static_cast<double>(i), gauche);
            if (fx <= 0) continue;
            const double x = std::clamp((i + 0.5 - m.x0) / m.xx, 0.0, w);
            const size_t k = std::min(static_cast<size_t>(x / 2), dernier - 1);
            const double pente = (ys[k + 1] - ys[k]) / 2;
            const double y = ys[k] + pente * (x - 2.0 * k);
            const double centre = m.y0 + y * m.yy, demi = epaisseur / 2 * std::sqrt(1 + pente * pente) * m.yy;
            const double haut = centre - demi, bas = centre + demi;
            for (int j = std::max(0, static_cast<int>(std::floor(haut))); j < std::min(hs, static_cast<int>(std::ceil(bas))); ++j) {
                const double fy = std::min(j + 1.0, bas) - std::max(static_cast<double>(j), haut);
                if (fy > 0) d[j * pas + i] = static_cast<unsigned char>(std::clamp(fx * fy, 0.0, 1.0) * 255 + 0.5);
            }
        }
        cairo_surface_mark_dirty(s);
    };

    // 1. Les vagues : une lueur floue, puis le trait (déjà posées par le chemin direct).
    cairo_pattern_t* teinte = motifG(1);
    for (const Ruban& r : rubans()) {
        if (direct) break;
        calculer(r);
        // La lueur ne déborde de la crête que de la demi-épaisseur de son trait.
        const double demi = r.amplitude + (r.epaisseur + 3) / 2 + 1;
        const Rect boite{0, 0.42 * h - demi, w, 2 * demi};
        lueurTeinte(cr, boite, [&](cairo_t* c) { couvrir(c, r.epaisseur + 3); }, teinte, 5, r.force * 0.55);
        if (r.force <= 0.001) continue;
        tracer(cr);
        cairo_set_line_width(cr, r.epaisseur);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 10);
        cairo_pattern_t* motif = motifG(std::min(r.force, 1.0));
        traitTeint(cr, {-r.epaisseur, 0.42 * h - r.amplitude - r.epaisseur, w + 2 * r.epaisseur, 2 * (r.amplitude + r.epaisseur)},
                   motif, 1, couverture_, image_);
        cairo_pattern_destroy(motif);
    }
    cairo_pattern_destroy(teinte);

    // 2. Les étincelles sur la première vague : une lueur turquoise (un disque flou, déjà posée
    // par le chemin direct : aucune ne touche le cœur d'une autre), un cœur blanc.
    for (int k = 0; k < 4; ++k) {
        const Etincelle e = etincelle(k, t, h);
        const double px = w * e.u;
        if (!direct) ombre(cr, Rect::centre(px, e.y, 10, 10), [&](cairo_t* c) {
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
