/*
 * Checks that an update check which the module refuses to start reaches the delegate as an
 * abandoned cycle. The real framework class loads a fake module, while a virtual loop and
 * in-memory package information replace the surroundings. The controller is created, started, then
 * asked to check; the refusal stays queued until the test runs the loop.
 */
#include "Plateforme/linux/CadreMiseAJourModule.h"

#include "Plateforme/ModuleMaj.h"
#include "fakes/BoucleVirtuelle.h"
#include "fakes/InfoPaquetMemoire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes callbacks in order as short words, so one comparison of the list proves both that the
// expected call came and that no other did.
struct DelegueNote final : DelegueMiseAJour {
    std::vector<std::string> appels;
    void valideTrouvee(const ElementMiseAJour&) override { appels.push_back("trouvee"); }
    void aucuneTrouvee(const ErreurMiseAJour&) override { appels.push_back("aucune"); }
    bool installeraEnQuittant(const ElementMiseAJour&, std::function<void()>) override
    {
        appels.push_back("prete");
        return true;
    }
    void telechargementEchoue(const ElementMiseAJour&, const ErreurMiseAJour&) override { appels.push_back("echec"); }
    void cycleAbandonne(const ErreurMiseAJour& e) override
    {
        appels.push_back("abandon " + e.domaine + " " + std::to_string(e.code) + " " + e.description);
    }
};

TEST(CadreMiseAJourModule, VerificationQuiNePartPasEstUnAbandon)
{
    // Le faux module à côté de cet exécutable accepte la demande mais refuse de vérifier.
    BoucleVirtuelle boucle;
    InfoPaquetMemoire info;
    info.valeurs = InfoPaquet::Dictionnaire{{"CFBundleVersion", "1"}, {"AdresseFlux", "https://a.fr/flux.xml"}};
    CadreMiseAJourModule cadre(boucle, info);
    DelegueNote delegue;
    auto controleur = cadre.creerControleur(delegue);
    const auto echec = controleur->demarrer();
    ASSERT_FALSE(echec) << *echec;
    controleur->verifierEnFond();
    // Must be checked before the loop runs, since afterwards a direct call and a queued one look
    // the same.
    EXPECT_TRUE(delegue.appels.empty()) << "remis au fil principal, pas appelé sur place";
    boucle.executerDu();
    EXPECT_EQ(delegue.appels, std::vector<std::string>{std::string("abandon ") + PAVOIX_MAJ_DOMAINE
                                                       + " 4001 fil de vérification impossible"});
}

}  // namespace
