/*
 * Delivers inside poster(), before it returns. postes and heures grow together, so the same index
 * describes one notice, observed or not.
 */
#include "fakes/CentreAvisMemoire.h"

#include "Plateforme/Boucle.h"

void CentreAvisMemoire::poster(const std::string& nom)
{
    postes.push_back(nom);
    heures.push_back(boucle_ ? boucle_->maintenant() : 0.0);
    for (auto& [observe, traitement] : observateurs) {
        if (observe == nom) traitement();
    }
}

void CentreAvisMemoire::observer(const std::string& nom, std::function<void()> traitement)
{
    observateurs.emplace_back(nom, std::move(traitement));
}
