/*
 * Keeps one queue sorted by due time, then by posting number, which every way of posting feeds
 * through apres(). Running forward takes the first due task out under the lock, sets the clock and
 * calls the task. Repeating timers are plain tasks that post their own next turn.
 */
#include "fakes/BoucleVirtuelle.h"

#include <memory>

void BoucleVirtuelle::apres(double secondes, Tache tache)
{
    std::lock_guard garde(verrou_);
    // A negative delay counts as zero: at clock 2, a delay of -1 is due at 2, behind tasks already
    // posted for 2.
    file_.emplace(Cle{horloge_ + (secondes > 0 ? secondes : 0), ordre_++}, std::move(tache));
}

void BoucleVirtuelle::repeter(double periode, Tic tic)
{
    // Seule la file tient le minuteur (le minuteur ne se tient pas lui-même) : une boucle
    // détruite avec un minuteur en marche libère tout ce qu'il capture.
    auto minuteur = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> faible = minuteur;
    *minuteur = [this, periode, tic = std::move(tic), faible]() {
        // Returning false posts no next turn, so the last reference to the timer goes away with
        // the current task.
        if (!tic()) return;
        if (auto suivant = faible.lock()) apres(periode, [suivant] { (*suivant)(); });
    };
    apres(periode, [minuteur] { (*minuteur)(); });
}

void BoucleVirtuelle::surPrincipal(Tache tache) { apres(0, std::move(tache)); }

void BoucleVirtuelle::tournerJusqua(double instant)
{
    for (;;) {
        Tache tache;
        {
            std::lock_guard garde(verrou_);
            if (file_.empty() || file_.begin()->first.first > instant) break;
            auto premier = file_.begin();
            horloge_ = std::max(horloge_, premier->first.first);
            tache = std::move(premier->second);
            file_.erase(premier);
        }
        // Called with the lock released, because a task may itself post and verrou_ is not
        // recursive.
        tache();
    }
    if (instant > horloge_) horloge_ = instant;
}

void BoucleVirtuelle::tournerToujours()
{
    for (;;) {
        double prochaine;
        {
            std::lock_guard garde(verrou_);
            if (file_.empty()) break;
            prochaine = file_.begin()->first.first;
        }
        // The next due time is read again on each turn, since tasks may have added others.
        tournerJusqua(prochaine);
    }
    throw SortieBoucle{};
}

size_t BoucleVirtuelle::enAttente() const
{
    std::lock_guard garde(verrou_);
    return file_.size();
}
