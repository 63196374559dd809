// Hasard : octets du générateur aléatoire sûr du système.
//
// octetsAleatoires(tampon, taille) : remplit tout le tampon et rend true, ou rend false
// (le tampon ne doit alors pas servir).
#pragma once

#include <cstddef>

bool octetsAleatoires(unsigned char* tampon, std::size_t taille);
