// HasardSysteme : le hasard de getrandom(2).
#pragma once

#include "Plateforme/Hasard.h"

class HasardSysteme final : public Hasard {
public:
    bool remplir(unsigned char* tampon, std::size_t taille) override;
};
