#include "Carte/Flou.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Les trois passes de boîte le long des colonnes, menées ligne à ligne : chaque octet d'une
// ligne est une colonne indépendante (une composante d'un pixel), la boucle intérieure court
// sur des octets contigus. Bord transparent : la somme ne compte que ce qui est dans l'image,
// divisée par toute la largeur de la boîte ; la division est une multiplication en virgule
// fixe (somme × inverse < 2^32 : au plus 255 × (2r + 1) × 2^24 / (2r + 1)).
void boitesColonnes(uint8_t* d, int octets, int h, std::ptrdiff_t pas, const int rayons[3],
                    std::vector<uint8_t>& copie, std::vector<uint32_t>& sommes)
{
    const auto n = static_cast<size_t>(octets);
    copie.resize(n * static_cast<size_t>(h));
    sommes.resize(n);
    for (int k = 0; k < 3; ++k) {
        const int r = rayons[k];
        if (r <= 0) continue;
        for (int y = 0; y < h; ++y) std::copy_n(d + y * pas, n, copie.data() + y * n);
        const uint32_t inverse = (1u << 24) / static_cast<uint32_t>(2 * r + 1);
        uint32_t* s = sommes.data();
        std::fill(sommes.begin(), sommes.end(), 0u);
        for (int y = 0; y <= std::min(r, h - 1); ++y) {
            const uint8_t* e = copie.data() + y * n;
            for (size_t x = 0; x < n; ++x) s[x] += e[x];
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* sortie = d + y * pas;
            for (size_t x = 0; x < n; ++x) sortie[x] = static_cast<uint8_t>((s[x] * inverse + (1u << 23)) >> 24);
            if (y + r + 1 < h) {
                const uint8_t* e = copie.data() + (y + r + 1) * n;
                for (size_t x = 0; x < n; ++x) s[x] += e[x];
            }
            if (y - r >= 0) {
                const uint8_t* e = copie.data() + (y - r) * n;
                for (size_t x = 0; x < n; ++x) s[x] -= e[x];
            }
        }
    }
}

// Transpose une image de pixels de un ou quatre octets.
template <typename Pixel>
void transposer(const uint8_t* source, std::ptrdiff_t pasSource, int l, int h, uint8_t* cible, std::ptrdiff_t pasCible)
{
    for (int y = 0; y < h; ++y) {
        const uint8_t* ligne = source + y * pasSource;
        for (int x = 0; x < l; ++x) {
            Pixel p;
            std::memcpy(&p, ligne + x * sizeof(Pixel), sizeof(Pixel));
            std::memcpy(cible + x * pasCible + y * static_cast<std::ptrdiff_t>(sizeof(Pixel)), &p, sizeof(Pixel));
        }
    }
}

void transposer(const uint8_t* source, std::ptrdiff_t pasSource, int l, int h, int taille, uint8_t* cible,
                std::ptrdiff_t pasCible)
{
    if (taille == 1) transposer<uint8_t>(source, pasSource, l, h, cible, pasCible);
    else transposer<uint32_t>(source, pasSource, l, h, cible, pasCible);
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
    std::vector<uint8_t> copie;
    std::vector<uint32_t> sommes;
    // Le long des lignes d'abord : l'image transposée, floutée le long de ses colonnes, rendue.
    std::vector<uint8_t> transposee(static_cast<size_t>(l) * static_cast<size_t>(h) * static_cast<size_t>(canaux));
    const std::ptrdiff_t pasTransposee = static_cast<std::ptrdiff_t>(h) * canaux;
    transposer(donnees, ligne, l, h, canaux, transposee.data(), pasTransposee);
    boitesColonnes(transposee.data(), h * canaux, l, pasTransposee, rayons, copie, sommes);
    transposer(transposee.data(), pasTransposee, h, l, canaux, donnees, ligne);
    // Puis le long des colonnes.
    boitesColonnes(donnees, l * canaux, h, ligne, rayons, copie, sommes);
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
