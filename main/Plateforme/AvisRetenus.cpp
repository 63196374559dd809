/*
 * Notices without an observer are merely counted per name, and registration turns that count into
 * deferred calls; later arrivals run the observers synchronously.
 */
#include "Plateforme/AvisRetenus.h"

void AvisRetenus::arrivee(const std::string& nom)
{
    const auto it = noms_.find(nom);
    if (it == noms_.end()) return;
    if (it->second.observateurs.empty()) {
        ++it->second.gardes;
        return;
    }
    // Une copie : un traitement peut inscrire un autre observateur.
    const auto cibles = it->second.observateurs;
    for (const auto& f : cibles) (*f)();
}

void AvisRetenus::inscrire(const std::string& nom, Tache traitement, const Differer& differer)
{
    Nom& n = noms_[nom];
    // Shared ownership keeps the task alive in deferred calls and in copied lists.
    auto f = std::make_shared<Tache>(std::move(traitement));
    n.observateurs.push_back(f);
    for (; n.gardes > 0; --n.gardes) differer([f] { (*f)(); });
}
