#include "Plateforme/Plateforme.h"

#include <cstdlib>

namespace {
Plateforme* installee = nullptr;
}

Plateforme& Plateforme::courante()
{
    if (!installee) std::abort();  // faute de programmation : main() installe d'abord
    return *installee;
}

void Plateforme::installer(Plateforme* plateforme) { installee = plateforme; }
