#include "Carte/Pixels.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define CLONES_VECTORIELS __attribute__((target_clones("avx2", "default")))
#else
#define CLONES_VECTORIELS
#endif

CLONES_VECTORIELS void melanger(const uint8_t* a, const uint8_t* b, uint8_t* sortie, size_t n, uint16_t wa, uint16_t wb)
{
    for (size_t i = 0; i < n; ++i) sortie[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * wa + b[i] * wb + 64) >> 7);
}

CLONES_VECTORIELS void teindreLigne(const uint32_t* couleurs, const uint8_t* alpha, uint32_t* sortie, int n)
{
    // Deux composantes par mot de 16 bits (au plus 255 × 255 + 128 : pas de retenue entre elles),
    // la même opération pour chaque pixel : vectorisée sur les pixels.
    for (int p = 0; p < n; ++p) {
        const uint32_t x = couleurs[p], a = alpha[p];
        uint32_t pairs = (x & 0x00ff00ffu) * a + 0x00800080u;
        pairs = ((pairs + ((pairs >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        uint32_t impairs = ((x >> 8) & 0x00ff00ffu) * a + 0x00800080u;
        impairs = ((impairs + ((impairs >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        sortie[p] = pairs | impairs << 8;
    }
}

CLONES_VECTORIELS void ligneRadiale(uint32_t* ligne, int n, float x0, float y, float echelle, const DegradeRadial& d)
{
    // Position x ∈ [0, 1] de r0 à r1 ; couleur c0 → c1 sur la première moitié puis c1 ;
    // alpha a0 → a1 sur la première moitié, a1 → 0 sur la seconde : le plus grand des deux
    // segments prolongés (ils se croisent au milieu).
    const float inverse = 1 / echelle, largeur = 1 / (d.r1 - d.r0);
    const float y2 = y * y;
    const float pente0 = 2 * (d.a1 - d.a0), pente1 = 2 * d.a1;
    for (int i = 0; i < n; ++i) {
        const float dx = x0 + static_cast<float>(i);
        const float r = std::sqrt(dx * dx + y2) * inverse;
        const float x = std::min(std::max((r - d.r0) * largeur, 0.0f), 1.0f);
        const float t = std::min(2 * x, 1.0f);
        const float a = std::max(std::max(d.a0 + pente0 * x, pente1 * (1 - x)), 0.0f);
        const float k = a * 255;
        // Conversions par des entiers signés : sans branche, donc vectorisables.
        const auto canal = [&](int c) {
            return static_cast<uint32_t>(static_cast<int32_t>((d.c0[c] + (d.c1[c] - d.c0[c]) * t) * k + 0.5f));
        };
        ligne[i] = static_cast<uint32_t>(static_cast<int32_t>(k + 0.5f)) << 24 | canal(0) << 16 | canal(1) << 8 | canal(2);
    }
}
