// BoucleVirtuelle : une Boucle à horloge manuelle pour les tests unitaires.
//
// Rien ne s'exécute tant que le test n'avance pas l'horloge : avancer(d) exécute, dans
// l'ordre des échéances (à échéance égale, dans l'ordre de pose), chaque tâche due, l'horloge
// valant l'échéance de la tâche pendant qu'elle s'exécute. surPrincipal() pose une tâche
// due tout de suite. tournerToujours() vide la file puis lève SortieBoucle (le test reprend
// la main).
#pragma once

#include "Plateforme/Boucle.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

struct SortieBoucle {};

class BoucleVirtuelle final : public Boucle {
public:
    double maintenant() const override { return horloge_; }
    void apres(double secondes, Tache tache) override;
    void repeter(double periode, Tic tic) override;
    void surPrincipal(Tache tache) override;
    void tournerJusqua(double instant) override;
    [[noreturn]] void tournerToujours() override;

    void avancer(double secondes) { tournerJusqua(horloge_ + secondes); }
    // Exécute tout ce qui est dû maintenant, sans avancer l'horloge.
    void executerDu() { tournerJusqua(horloge_); }
    size_t enAttente() const;

private:
    using Cle = std::pair<double, std::uint64_t>;
    std::multimap<Cle, Tache> file_;
    std::uint64_t ordre_ = 0;
    double horloge_ = 0.0;
    mutable std::mutex verrou_;
};
