// Application : l'activité de l'application du processus (la carte au premier plan ou non).
//
// Contrat :
// - active() : true quand une fenêtre de l'application a le premier plan.
// - activer() : ramène l'application au premier plan, même devant les autres.
// - surDevenueActive(f) / surQuitteActive(f) : f s'exécute sur le fil principal chaque fois
//   que l'application prend / perd le premier plan. Un observateur n'est jamais retiré : il
//   tient ce qu'il observe faiblement.
#pragma once

#include <functional>

class Application {
public:
    virtual ~Application() = default;
    virtual bool active() const = 0;
    virtual void activer() = 0;
    virtual void surDevenueActive(std::function<void()> traitement) = 0;
    virtual void surQuitteActive(std::function<void()> traitement) = 0;
};
