// Hasard : octets du générateur aléatoire sûr du système.
//
// remplir(tampon, taille) : remplit tout le tampon et rend true, ou rend false (le tampon ne
// doit alors pas servir). Une taille nulle rend true.
#pragma once

#include <cstddef>

class Hasard {
public:
    virtual ~Hasard() = default;
    virtual bool remplir(unsigned char* tampon, std::size_t taille) = 0;
};
