// Boucle : la boucle principale du processus, seule source du temps de la logique.
//
// Contrat :
// - maintenant() : secondes monotones (origine arbitraire), jamais décroissantes.
// - apres(d, f) : f une seule fois sur le fil principal, au plus tôt d secondes plus tard
//   (d < 0 vaut 0). Rien n'est annulé : la tâche re-teste ses conditions en s'exécutant.
// - repeter(p, f) : f toutes les p secondes sur le fil principal tant qu'elle rend true ;
//   le minuteur s'arrête lui-même quand f rend false.
// - surPrincipal(f) : seule opération appelable depuis un autre fil ; f s'exécute ensuite
//   sur le fil principal (rendu d'un travail de fond).
// - tournerJusqua(t) : fait tourner la boucle jusqu'à l'instant t de maintenant().
// - tournerToujours() : fait tourner la boucle sans fin ; le flux termine le processus.
// Des échéances égales s'exécutent dans l'ordre où elles ont été posées.
#pragma once

#include <functional>

class Boucle {
public:
    using Tache = std::function<void()>;
    using Tic = std::function<bool()>;

    virtual ~Boucle() = default;
    virtual double maintenant() const = 0;
    virtual void apres(double secondes, Tache tache) = 0;
    virtual void repeter(double periode, Tic tic) = 0;
    virtual void surPrincipal(Tache tache) = 0;
    virtual void tournerJusqua(double instant) = 0;
    [[noreturn]] virtual void tournerToujours() = 0;

    // Pause après un avis : tourne la boucle pendant `secondes` à partir de maintenant.
    void tournerPendant(double secondes) { tournerJusqua(maintenant() + secondes); }
};
