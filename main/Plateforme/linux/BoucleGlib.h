// BoucleGlib : la Boucle sur le contexte principal de GLib.
#pragma once

#include "Plateforme/Boucle.h"

class BoucleGlib final : public Boucle {
public:
    double maintenant() const override;
    void apres(double secondes, Tache tache) override;
    void repeter(double periode, Tic tic) override;
    void surPrincipal(Tache tache) override;
    void tournerJusqua(double instant) override;
    [[noreturn]] void tournerToujours() override;
};
