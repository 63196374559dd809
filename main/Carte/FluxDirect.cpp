#include "Carte/FluxDirect.h"

#include "Carte/Calque.h"
#include "Carte/Couleurs.h"
#include "Carte/Dessin.h"
#include "Carte/Flou.h"
#include "Carte/FluxOuverture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;
constexpr double sigmaLueur = 2.5;    // rayon de flou 5
constexpr double sigmaEtincelle = 2;  // rayon de flou 4
constexpr double rayonEtincelle = 5;

// Φ, la répartition de la loi normale, tabulée de −6 à 6 (interpolation linéaire).
double phi(double z)
{
    constexpr int n = 12 * 64;
    static const std::array<float, n + 1> table = [] {
        std::array<float, n + 1> v{};
        for (int i = 0; i <= n; ++i) v[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::erfc(-(i / 64.0 - 6) / std::sqrt(2.0)));
        return v;
    }();
    const double u = (z + 6) * 64;
    if (u <= 0) return 0;
    if (u >= n) return 1;
    const int i = static_cast<int>(u);
    const double f = u - i;
    return table[static_cast<size_t>(i)] * (1 - f) + table[static_cast<size_t>(i) + 1] * f;
}

// Moyenne sur la largeur d'un pixel de clamp(b(x) − j, 0, 1), le bord b allant linéairement de
// `gauche` à `gauche` + pente : la part de la rangée j qui est au-dessus du bord.
double sous(double gauche, double pente, double j)
{
    auto primitive = [](double u) { return u <= 0 ? 0.0 : u >= 1 ? u - 0.5 : u * u / 2; };
    const double a = gauche - j;
    if (std::fabs(pente) < 1e-6) return std::clamp(a, 0.0, 1.0);
    return (primitive(a + pente) - primitive(a)) / pente;
}

// La teinte G de la bande à l'abscisse relative u, prémultipliée : vert puis turquoise, en
// fondu aux deux bouts.
std::array<float, 4> teinte(double u)
{
    if (u <= 0 || u >= 1) return {0, 0, 0, 0};
    const Couleur v = Couleurs::vert, q = Couleurs::turquoise;
    double a = 1, k = 0;  // opacité, part du turquoise
    if (u < 1.0 / 3) a = 3 * u;
    else if (u > 2.0 / 3) a = 3 * (1 - u), k = 1;
    else k = 3 * u - 1;
    return {static_cast<float>((v.r + (q.r - v.r) * k) * a), static_cast<float>((v.g + (q.g - v.g) * k) * a),
            static_cast<float>((v.b + (q.b - v.b) * k) * a), static_cast<float>(a)};
}

// pixel = couleur × alpha par-dessus pixel. Les quatre canaux en un seul vecteur : le compilateur
// ne les regroupait pas de lui-même (mêmes opérations, même résultat).
using Quatre = float __attribute__((vector_size(16)));
inline void poser(float* p, const std::array<float, 4>& c, float alpha)
{
    Quatre v, k;
    std::memcpy(&v, p, sizeof v);
    std::memcpy(&k, c.data(), sizeof k);
    const float reste = 1 - c[3] * alpha;
    v = k * alpha + v * reste;
    std::memcpy(p, &v, sizeof v);
}
}  // namespace

bool composerFluxDirect(cairo_t* cr, double w, double h, double t, TravailFlux& travail, Tampon& tampon)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx != m.yy || m.xx <= 0) return false;
    const double s = m.xx;
    const double cy = 0.42 * h;
    const auto pixels = pixelsDe(cr, {-12, cy - 32, w + 24, 64});
    if (!pixels) return false;
    const int L = pixels->l, H = pixels->h;
    cairo_surface_t* image = tampon.pret(CAIRO_FORMAT_ARGB32, L, H, true);
    if (!image) return false;
    // Les pixels rangés par colonne (la boucle intérieure descend une colonne) ; dans chaque
    // colonne, seule l'étendue touchée est effacée puis convertie.
    std::vector<float>& f = travail.couleurs;
    f.resize(static_cast<size_t>(L) * static_cast<size_t>(H) * 4);
    travail.haut.assign(static_cast<size_t>(L), H);
    travail.bas.assign(static_cast<size_t>(L), 0);
    auto colonne = [&](int i) { return f.data() + static_cast<size_t>(i) * static_cast<size_t>(H) * 4; };
    // La colonne i prête (effacée) de j0 à j1.
    auto preparer = [&](int i, int j0, int j1) {
        int& haut = travail.haut[static_cast<size_t>(i)];
        int& bas = travail.bas[static_cast<size_t>(i)];
        if (j0 >= j1) return;
        float* c = colonne(i);
        if (haut >= bas) {
            std::fill(c + j0 * 4, c + j1 * 4, 0.0f);
            haut = j0, bas = j1;
            return;
        }
        if (j0 < haut) std::fill(c + j0 * 4, c + haut * 4, 0.0f), haut = j0;
        if (j1 > bas) std::fill(c + bas * 4, c + j1 * 4, 0.0f), bas = j1;
    };
    auto pixel = [&](int i, int j) { return colonne(i) + static_cast<size_t>(j) * 4; };
    // Colonne i de l'image ↔ abscisse x (points) de son centre ; ligne j ↔ ordonnée (pixels de l'appareil).
    const double ox = m.x0 - pixels->x, oy = m.y0 - pixels->y;
    std::vector<std::array<float, 4>>& teintes = travail.teintes;
    teintes.resize(static_cast<size_t>(L));
    for (int i = 0; i < L; ++i) teintes[static_cast<size_t>(i)] = teinte(((i + 0.5 - ox) / s) / w);

    // 1. Les vagues, dans l'ordre : la lueur, puis le trait.
    const size_t n = static_cast<size_t>(std::floor(w / 2 + 1e-9)) + 1;
    // L'enveloppe ne dépend que de la largeur : gardée d'une image à l'autre.
    std::vector<double>& enveloppes = travail.enveloppes;
    std::vector<double>& ys = travail.ys;
    if (travail.largeurEnveloppes != w || enveloppes.size() != n) {
        enveloppes.resize(n);
        for (size_t k = 0; k < n; ++k) enveloppes[k] = std::pow(std::max(0.0, std::sin(pi * 2.0 * static_cast<double>(k) / w)), 1.6);
        travail.largeurEnveloppes = w;
    }
    ys.resize(n);
    const double gauche = ox, droite = ox + w * s;  // bouts de la bande, pixels de l'image
    for (const Ruban& r : FluxOuverture::rubans()) {
        const double phase = std::fmod(r.vitesse * t, 2 * pi) + r.phase;
        for (size_t k = 0; k < n; ++k)
            ys[k] = cy + r.amplitude * enveloppes[k] * std::sin(2 * pi * r.frequence * (2.0 * static_cast<double>(k) / w) + phase);
        const float forceLueur = static_cast<float>(r.force * 0.55), forceTrait = static_cast<float>(std::min(r.force, 1.0));
        const double demiLueur = (r.epaisseur + 3) / 2, demiTrait = r.epaisseur / 2;
        // Le profil en travers de la lueur, Φ((d + E/2)/σ) − Φ((d − E/2)/σ), tous les 1/32 de point.
        constexpr double finesse = 32;
        const double etendue = demiLueur + 3 * sigmaLueur;
        const double milieu = etendue * finesse, dernier = 2 * milieu;
        std::vector<float>& profil = travail.profil;
        profil.resize(static_cast<size_t>(dernier) + 2);
        for (size_t a = 0; a < profil.size(); ++a) {
            const double dd = static_cast<double>(a) / finesse - etendue;
            profil[a] = static_cast<float>(phi((dd + demiLueur) / sigmaLueur) - phi((dd - demiLueur) / sigmaLueur));
        }
        profil.front() = 0;  // au-delà de 3 σ : rien
        profil.back() = 0;
        const int debut = std::max(0, static_cast<int>(std::floor(gauche - 3 * sigmaLueur * s)));
        const int fin = std::min(L, static_cast<int>(std::ceil(droite + 3 * sigmaLueur * s)));
        for (int i = debut; i < fin; ++i) {
            const std::array<float, 4>& c = teintes[static_cast<size_t>(i)];
            if (c[3] <= 0) continue;
            const double x = std::clamp((i + 0.5 - ox) / s, 0.0, w);
            const size_t k = std::min(static_cast<size_t>(x / 2), n - 2);
            const double pente = (ys[k + 1] - ys[k]) / 2;
            const double y = oy + (ys[k] + pente * (x - 2.0 * k)) * s;  // axe, pixels de l'image
            const double oblique = std::sqrt(1 + pente * pente);
            // Lueur : gaussienne en travers (le profil tabulé, la distance à l'axe croissant d'un
            // pas fixe d'un pixel au suivant), et aux bouts le long de la bande.
            const double xp = (i + 0.5 - ox) / s;
            const float lueur = forceLueur * static_cast<float>(phi(xp / sigmaLueur) - phi((xp - w) / sigmaLueur));
            const double portee = (demiLueur + 3 * sigmaLueur) * oblique * s;
            const int jl0 = std::max(0, static_cast<int>(std::floor(y - portee)));
            const int jl1 = std::min(H, static_cast<int>(std::ceil(y + portee)));
            const double pasD = finesse / (s * oblique);  // en cases du profil par pixel
            preparer(i, jl0, jl1);
            // Le profil est nul au-delà de ses bouts : l'indice borné suffit, sans branche.
            const float d0 = static_cast<float>((jl0 + 0.5 - y) * pasD + milieu), pas = static_cast<float>(pasD);
            const float borne = static_cast<float>(dernier);
            float* q = pixel(i, jl0);
            for (int j = 0; j < jl1 - jl0; ++j, q += 4) {
                const float d = std::clamp(d0 + pas * static_cast<float>(j), 0.0f, borne);
                const auto a = static_cast<size_t>(d);
                const float v = profil[a] + (profil[a + 1] - profil[a]) * (d - static_cast<float>(a));
                poser(q, c, lueur * v);
            }
            // Trait : l'aire entre ses deux bords dans chaque pixel de la colonne, coupée aux bouts.
            const double fx = std::min(i + 1.0, droite) - std::max(static_cast<double>(i), gauche);
            if (fx <= 0) continue;
            const double demi = demiTrait * oblique * s;
            const double p = pente;  // pixels par pixel, comme points par point
            const double haut = y - demi - p / 2, bas = y + demi - p / 2;  // bords au bord gauche du pixel
            const int j0 = std::max(0, static_cast<int>(std::floor(std::min(haut, haut + p))));
            const int j1 = std::min(H, static_cast<int>(std::ceil(std::max(bas, bas + p))));
            preparer(i, j0, j1);
            for (int j = j0; j < j1; ++j) {
                const double a = (sous(bas, p, j) - sous(haut, p, j)) * std::min(fx, 1.0);
                if (a > 1e-4) poser(pixel(i, j), c, forceTrait * static_cast<float>(a));
            }
        }
    }

    // 2. Les lueurs des étincelles (les cœurs blancs, par-dessus, restent à l'appelant).
    const auto& profil = profilDisqueFlou(rayonEtincelle, sigmaEtincelle);
    const double finProfil = profil.back().distance, pasProfil = finProfil / static_cast<double>(profil.size() - 1);
    const Couleur q = Couleurs::turquoise;
    const std::array<float, 4> turquoise{static_cast<float>(q.r), static_cast<float>(q.g), static_cast<float>(q.b), 1};
    for (int k = 0; k < 4; ++k) {
        const FluxOuverture::Etincelle e = FluxOuverture::etincelle(k, t, h);
        const double opacite = 0.9 * e.eclat;
        if (opacite <= 0.001) continue;
        const double px = ox + w * e.u * s, py = oy + e.y * s, portee = finProfil * s;
        const int j0 = std::max(0, static_cast<int>(std::floor(py - portee))), j1 = std::min(H, static_cast<int>(std::ceil(py + portee)));
        for (int i = std::max(0, static_cast<int>(std::floor(px - portee))); i < std::min(L, static_cast<int>(std::ceil(px + portee))); ++i) {
            preparer(i, j0, j1);
            for (int j = j0; j < j1; ++j) {
                const double dx = i + 0.5 - px, dy = j + 0.5 - py;
                const double d = std::sqrt(dx * dx + dy * dy) / (s * pasProfil);
                const size_t a = static_cast<size_t>(d);
                if (a + 1 >= profil.size()) continue;
                const double v = profil[a].opacite + (profil[a + 1].opacite - profil[a].opacite) * (d - static_cast<double>(a));
                poser(pixel(i, j), turquoise, static_cast<float>(opacite * v));
            }
        }
    }

    // 3. En octets prémultipliés, posés d'un coup.
    cairo_surface_flush(image);
    unsigned char* donnees = cairo_image_surface_get_data(image);
    const int pas = cairo_image_surface_get_stride(image);
    auto octet = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    for (int i = 0; i < L; ++i) {
        const float* p = pixel(i, travail.haut[static_cast<size_t>(i)]);
        for (int j = travail.haut[static_cast<size_t>(i)]; j < travail.bas[static_cast<size_t>(i)]; ++j, p += 4) {
            const uint32_t a = octet(p[3]);
            reinterpret_cast<uint32_t*>(donnees + static_cast<std::ptrdiff_t>(j) * pas)[i] =
                a << 24 | std::min(a, octet(p[0])) << 16 | std::min(a, octet(p[1])) << 8 | std::min(a, octet(p[2]));
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, image, pixels->x, pixels->y);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}
