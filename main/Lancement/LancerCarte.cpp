/*
 * Moves both arguments into FluxCarte::entrer and ignores what it returns.
 */
#include "Lancement/LancerCarte.h"

#include "Lancement/FluxCarte.h"

void lancerCarte(ServicesLancement services, DemandeLancement demande)
{
    (void)FluxCarte::entrer(std::move(services), std::move(demande));
}
