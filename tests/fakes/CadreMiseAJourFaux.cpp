/*
 * Hands out controllers that keep no state of their own: they add to the counters of the frame
 * that made them, so the frame must outlive them.
 */
#include "fakes/CadreMiseAJourFaux.h"

namespace {
class ControleurFaux final : public ControleurMiseAJour {
public:
    explicit ControleurFaux(CadreMiseAJourFaux& cadre) : cadre_(cadre) {}
    std::optional<std::string> demarrer() override
    {
        ++cadre_.demarrages;
        return cadre_.echecDemarrage;
    }
    void verifierEnFond() override { ++cadre_.verifications; }

private:
    CadreMiseAJourFaux& cadre_;
};
}  // namespace

std::unique_ptr<ControleurMiseAJour> CadreMiseAJourFaux::creerControleur(DelegueMiseAJour& d)
{
    ++controleursCrees;
    // Not owned, and each new controller replaces it.
    delegue = &d;
    return std::make_unique<ControleurFaux>(*this);
}
