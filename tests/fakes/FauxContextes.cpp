/*
 * Creates contexts whose state lives in a Trace shared with the factory, so the test can still
 * inspect a context after its destruction. Scripted verdicts, manual answers and cancellations all
 * leave through livrer(), which empties enAttente and posts the callback on the loop. Contexts
 * refer back to the factory, which must outlive them.
 */
#include "fakes/FauxContextes.h"

class FauxContextes::Contexte final : public ContexteAuth {
public:
    Contexte(FauxContextes& fabrique, std::shared_ptr<Trace> trace)
        : fabrique_(fabrique), trace_(std::move(trace)) {}
    ~Contexte() override
    {
        // A read still waiting gets its answer even when its context is destroyed.
        invalider();
        trace_->detruit = true;
    }

    bool peutEvaluer(Politique, int& code) override
    {
        // On success code is left as the caller set it.
        if (fabrique_.biometrie) return true;
        code = fabrique_.codeIndisponible;
        return false;
    }

    void evaluer(const std::string& raison, ContexteAuth::Reponse reponse) override
    {
        ++trace_->lectures;
        trace_->raisons.push_back(raison);
        // sansReponse also covers answers already posted but not yet run, which enAttente no
        // longer shows. Such an overlap is counted, but the earlier read keeps its own verdict.
        if (trace_->sansReponse > 0) ++trace_->chevauchements;
        // Comme le vrai contexte : la lecture précédente s'arrête et répond -9, une fois.
        if (trace_->enAttente) fabrique_.livrer(trace_, false, CodesAuth::invalide, 0);
        ++trace_->sansReponse;
        trace_->enAttente = std::move(reponse);
        if (trace_->invalide) {
            // An invalidated context refuses the read without using up a script entry.
            fabrique_.livrer(trace_, false, CodesAuth::invalide, 0);
        } else if (!fabrique_.script.empty()) {
            const auto r = fabrique_.script.front();
            fabrique_.script.pop_front();
            // With a delay of 0.5, enAttente empties now but sansReponse drops only 0.5 s later;
            // an invalider() in between changes nothing.
            fabrique_.livrer(trace_, r.reconnu, r.code, r.delai);
        }
    }

    void invalider() override
    {
        if (trace_->invalide) return;
        trace_->invalide = true;
        if (trace_->enAttente) fabrique_.livrer(trace_, false, CodesAuth::invalide, 0);
    }

private:
    FauxContextes& fabrique_;
    std::shared_ptr<Trace> trace_;
};

std::unique_ptr<ContexteAuth> FauxContextes::creer()
{
    auto trace = std::make_shared<Trace>();
    trace->numero = static_cast<int>(traces_.size());
    traces_.push_back(trace);
    return std::make_unique<Contexte>(*this, trace);
}

// La réponse est retirée de la trace tout de suite : une lecture ne répond qu'une fois.
void FauxContextes::livrer(const std::shared_ptr<Trace>& trace, bool reconnu, int code, double delai)
{
    auto reponse = std::move(trace->enAttente);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly.
    trace->enAttente = nullptr;
    if (!reponse) return;
    boucle_.apres(delai, [trace, reponse = std::move(reponse), reconnu, code] {
        // Lowered before the callback, which may then start a new read without it counting as an
        // overlap.
        --trace->sansReponse;
        reponse(reconnu, code);
    });
}

bool FauxContextes::repondre(bool reconnu, int code)
{
    // Newest context first.
    for (auto it = traces_.rbegin(); it != traces_.rend(); ++it) {
        if ((*it)->enAttente) {
            livrer(*it, reconnu, code, 0);
            return true;
        }
    }
    return false;
}

int FauxContextes::lectures() const
{
    int total = 0;
    for (const auto& t : traces_) total += t->lectures;
    return total;
}

int FauxContextes::chevauchements() const
{
    int total = 0;
    for (const auto& t : traces_) total += t->chevauchements;
    return total;
}

// Leaves out reads whose verdict is already on its way through the loop.
int FauxContextes::lecturesEnAttente() const
{
    int total = 0;
    for (const auto& t : traces_) total += t->enAttente ? 1 : 0;
    return total;
}
