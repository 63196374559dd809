// EcranFactice : les fenêtres de la carte vues du déroulement, sur la boucle (virtuelle) : ce
// qui est montré (rideau ou non), et le fondu du voile de 0,28 s, compté.
#pragma once

#include "Carte/FenetreCarte.h"
#include "Plateforme/Boucle.h"

#include <functional>
#include <vector>

struct EcranFactice final : EcranCarte {
    explicit EcranFactice(Boucle& b) : boucle(b) {}
    void montrer(bool rideau) override { montres.push_back(rideau); }
    void fondreVoile(std::function<void()> fini) override
    {
        ++fondus;
        boucle.apres(0.28, std::move(fini));
    }
    Boucle& boucle;
    std::vector<bool> montres;
    int fondus = 0;
};
