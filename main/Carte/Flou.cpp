#include "Carte/Flou.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numbers>
#include <utility>

namespace {
// Rayons des trois boîtes dont la succession approche une gaussienne d'écart type sigma.
void rayonsBoites(double sigma, int rayons[3])
{
    const int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int bas = static_cast<int>(std::floor(ideal));
    if (bas % 2 == 0) --bas;
    const int haut = bas + 2;
    const double m = std::round((12 * sigma * sigma - n * bas * bas - 4 * n * bas - 3 * n) / (-4 * bas - 4));
    for (int i = 0; i < n; ++i) rayons[i] = ((i < m ? bas : haut) - 1) / 2;
}

// Une passe de boîte sur une ligne (pas `pas` entre deux échantillons), vers `sortie`.
void boite(const uint8_t* entree, uint8_t* sortie, int n, int pas, int r)
{
    if (r <= 0) {
        for (int i = 0; i < n; ++i) sortie[i * pas] = entree[i * pas];
        return;
    }
    // Division par la largeur remplacée par une multiplication en virgule fixe.
    const uint32_t inverse = (1u << 24) / static_cast<uint32_t>(2 * r + 1);
    uint32_t somme = 0;
    for (int i = 0; i <= std::min(r, n - 1); ++i) somme += entree[i * pas];
    for (int i = 0; i < n; ++i) {
        sortie[i * pas] = static_cast<uint8_t>((static_cast<uint64_t>(somme) * inverse + (1u << 23)) >> 24);
        const int entrant = i + r + 1;
        const int sortant = i - r;
        if (entrant < n) somme += entree[entrant * pas];
        if (sortant >= 0) somme -= entree[sortant * pas];
    }
}
}  // namespace

void flouter(cairo_surface_t* surface, double sigma)
{
    if (sigma < 0.3) return;
    cairo_surface_flush(surface);
    uint8_t* donnees = cairo_image_surface_get_data(surface);
    const int l = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int ligne = cairo_image_surface_get_stride(surface);
    if (!donnees || l <= 0 || h <= 0) return;
    const int canaux = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8 ? 1 : 4;
    int rayons[3];
    rayonsBoites(sigma, rayons);
    std::vector<uint8_t> tampon(static_cast<size_t>(std::max(l, h)));
    std::vector<uint8_t> autre(tampon.size());
    auto passer = [&](uint8_t* debut, int n, std::ptrdiff_t pas) {
        for (int i = 0; i < n; ++i) tampon[i] = debut[i * pas];
        for (int r : rayons) {
            boite(tampon.data(), autre.data(), n, 1, r);
            std::swap(tampon, autre);
        }
        for (int i = 0; i < n; ++i) debut[i * pas] = tampon[i];
    };
    for (int c = 0; c < canaux; ++c) {
        for (int y = 0; y < h; ++y) passer(donnees + static_cast<std::ptrdiff_t>(y) * ligne + c, l, canaux);
        for (int x = 0; x < l; ++x) passer(donnees + static_cast<std::ptrdiff_t>(x) * canaux + c, h, ligne);
    }
    cairo_surface_mark_dirty(surface);
}

const std::vector<PointProfil>& profilDisqueFlou(double rayon, double sigma)
{
    static std::map<std::pair<double, double>, std::vector<PointProfil>> cache;
    auto& profil = cache[{rayon, sigma}];
    if (!profil.empty()) return profil;

    // I(d) = ∫ densité radiale de la gaussienne × part du cercle de rayon ρ autour du point
    // (à distance d du centre) qui tombe dans le disque.
    const int echantillons = 48;
    const int pasRho = 160;
    const double fin = rayon + 3 * sigma;
    const double rhoMax = 4 * sigma;
    for (int i = 0; i <= echantillons; ++i) {
        const double d = fin * i / echantillons;
        double somme = 0;
        for (int k = 0; k < pasRho; ++k) {
            const double rho = rhoMax * (k + 0.5) / pasRho;
            double part;
            if (rho + d <= rayon) part = 1;
            else if (d >= rho + rayon || rho >= d + rayon) part = 0;
            else part = std::acos(std::clamp((d * d + rho * rho - rayon * rayon) / (2 * d * rho), -1.0, 1.0))
                        / std::numbers::pi;
            somme += rho / (sigma * sigma) * std::exp(-rho * rho / (2 * sigma * sigma)) * part;
        }
        profil.push_back({d, std::clamp(somme * rhoMax / pasRho, 0.0, 1.0)});
    }
    profil.back().opacite = 0;
    return profil;
}
