/*
 * Records each request, then hands the outcome to callbacks. Session verdicts and notices go
 * through the loop, so a test must run it to see them; changes of foreground call their handlers
 * at once.
 */
#include "fakes/FauxServices.h"

void FausseSession::verifier(TamponSecret motDePasse, Rendu rendu)
{
    recus.emplace_back(motDePasse.c_str(), motDePasse.taille());
    // An empty password is refused first, whatever motDePasse holds, and never waits for
    // repondre().
    if (motDePasse.vide()) {
        boucle_.surPrincipal([rendu = std::move(rendu)] { rendu(false); });
    } else if (this->motDePasse) {
        // Judged now, not when the delay ends: changing motDePasse meanwhile does not alter the
        // verdict.
        const bool accepte = recus.back() == *this->motDePasse;
        boucle_.apres(delai, [rendu = std::move(rendu), accepte] { rendu(accepte); });
    } else {
        attente_.push_back(std::move(rendu));
    }
}

bool FausseSession::repondre(bool accepte)
{
    if (attente_.empty()) return false;
    auto rendu = std::move(attente_.front());
    attente_.erase(attente_.begin());
    boucle_.surPrincipal([rendu = std::move(rendu), accepte] { rendu(accepte); });
    return true;
}

void FausseApplication::activer()
{
    ++activations;
    // When already active, the call is counted but no handler runs.
    if (!active_) devenirActive();
}

void FausseApplication::devenirActive()
{
    active_ = true;
    // Handlers may register others while running; the copy keeps the loop valid, and the new ones
    // wait for the next change.
    const auto copie = devenue_;
    for (const auto& f : copie) f();
}

void FausseApplication::perdrePremierPlan()
{
    active_ = false;
    const auto copie = quittee_;
    for (const auto& f : copie) f();
}

void FauxCentreAvis::poster(const std::string& nom)
{
    postes.push_back(nom);
    heures.push_back(boucle_.maintenant());
    boucle_.surPrincipal([this, nom] {
        // Checked at delivery, not when posted: a name retained in between goes to retenus_ as
        // well.
        if (retenus_.retenu(nom)) {
            retenus_.arrivee(nom);
            return;
        }
        // Targets are copied first so that a handler can call observer() during delivery.
        std::vector<std::function<void()>> cibles;
        auto [debut, fin] = observateurs_.equal_range(nom);
        for (auto it = debut; it != fin; ++it) cibles.push_back(it->second);
        for (const auto& f : cibles) f();
    });
}

void FauxCentreAvis::observer(const std::string& nom, std::function<void()> traitement)
{
    observateurs_.emplace(nom, traitement);
    if (retenus_.retenu(nom))
        retenus_.inscrire(nom, std::move(traitement), [this](std::function<void()> f) { boucle_.surPrincipal(f); });
}

void FauxCentreAvis::retenir(const std::string& nom)
{
    // Retaining a name twice records it once.
    if (retenus_.retenu(nom)) return;
    retenus.push_back(nom);
    retenus_.retenir(nom);
}

size_t FauxCentreAvis::observateurs(const std::string& nom) const { return observateurs_.count(nom); }
