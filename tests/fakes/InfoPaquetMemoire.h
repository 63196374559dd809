// InfoPaquetMemoire : des informations de paquet en mémoire ; rien = pas de dictionnaire.
#pragma once

#include "Plateforme/InfoPaquet.h"

class InfoPaquetMemoire final : public InfoPaquet {
public:
    std::optional<Dictionnaire> dictionnaire() const override { return valeurs; }

    std::optional<Dictionnaire> valeurs = Dictionnaire{};
};
