// Pixels : les boucles de pixels les plus chaudes de la carte, écrites pour que le compilateur
// les vectorise (compilées à -O3, avec une version AVX2 choisie au chargement sur x86-64).
#pragma once

#include <cstddef>
#include <cstdint>

// sortie[i] = (a[i] × wa + b[i] × wb + 64) / 128, octet par octet ; wa + wb = 128.
void melanger(const uint8_t* a, const uint8_t* b, uint8_t* sortie, size_t n, uint16_t wa, uint16_t wb);

// sortie[i] = couleurs[i] × alpha[i] / 255 pour chaque composante des n pixels ARGB32
// prémultipliés (arrondi comme la composition de pixman).
void teindreLigne(const uint32_t* couleurs, const uint8_t* alpha, uint32_t* sortie, int n);

// Un dégradé radial à trois arrêts (au rayon r0 : couleur c0 et alpha a0 ; au milieu de r0 et
// r1 : c1 et a1 ; en r1 : transparent), composantes interpolées non prémultipliées comme les
// dégradés de Cairo, en pixels ARGB32 prémultipliés.
struct DegradeRadial {
    float r0, r1;
    float c0[3], a0;
    float c1[3], a1;
};
// Les n pixels d'une ligne : le pixel i est à (x0 + i, y) du centre, en unités du dégradé
// multipliées par `echelle` (pixels par unité).
void ligneRadiale(uint32_t* ligne, int n, float x0, float y, float echelle, const DegradeRadial& d);
