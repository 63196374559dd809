/*
 * Checks how an update check ends in one reply. demarrerMaj starts the check and waits for the
 * outcome from MiseAJour; the reply leaves half a second after it, or at 120 seconds if none
 * comes. The tests play the framework through cadre.delegue and move the virtual clock to either
 * side of these limits.
 */
#include "MiseAJour/VerbeMaj.h"

#include "MiseAJour/MiseAJour.h"
#include "fakes/BoucleVirtuelle.h"
#include "fakes/CadreMiseAJourFaux.h"
#include "fakes/InfoPaquetMemoire.h"

#include <gtest/gtest.h>

namespace {

// instant is the virtual time at which the reply arrived, so the delay can be checked along with
// the text.
struct Reponse {
    double instant;
    std::string texte;
    bool succes;
};

struct Monde {
    BoucleVirtuelle boucle;
    CadreMiseAJourFaux cadre;
    InfoPaquetMemoire info;
    MiseAJour maj{cadre, info};
    std::vector<Reponse> reponses;

    // Without avecFlux the address key is left out, and the check fails before a controller
    // exists.
    explicit Monde(bool avecFlux = true)
    {
        info.valeurs = InfoPaquet::Dictionnaire{{"CFBundleShortVersionString", "1.0.0"}, {"CFBundleVersion", "1"}};
        if (avecFlux) (*info.valeurs)["AdresseFlux"] = "https://exemple.invalid/flux.xml";
    }

    void demarrer()
    {
        testing::internal::CaptureStderr();
        VerbeMaj::demarrerMaj(maj, boucle, [this](const std::string& texte, bool succes) {
            reponses.push_back({boucle.maintenant(), texte, succes});
        });
        (void)testing::internal::GetCapturedStderr();
    }
};

TEST(VerbeMaj, ReponsePourChaqueIssue)
{
    struct Cas {
        const char* issue;
        const char* reponse;
        bool succes;
    };
    // A leading erreur becomes ERREUR and means failure. The other outcomes keep their text behind
    // OK: prete 1.1.0 (2) gives OK prete 1.1.0 (2).
    const Cas cas[] = {
        {"a-jour", "OK a-jour", true},
        {"prete 1.1.0 (2)", "OK prete 1.1.0 (2)", true},
        {"erreur flux-absent", "ERREUR flux-absent", false},
        {"erreur demarrage", "ERREUR demarrage", false},
        {"erreur signature invalide", "ERREUR signature invalide", false},
    };
    for (const auto& c : cas) {
        const auto [reponse, succes] = VerbeMaj::reponseMaj(c.issue);
        EXPECT_EQ(reponse, c.reponse);
        EXPECT_EQ(succes, c.succes) << c.issue;
    }
}

TEST(VerbeMaj, SansFluxReponseUneDemiSecondeApres)
{
    Monde m(false);
    m.demarrer();
    // The outcome is known before demarrer returns, yet the reply still waits: none at 0.49, one
    // at 0.5.
    m.boucle.avancer(0.49);
    EXPECT_TRUE(m.reponses.empty());
    m.boucle.avancer(0.01);
    ASSERT_EQ(m.reponses.size(), 1u);
    EXPECT_DOUBLE_EQ(m.reponses[0].instant, 0.5);
    EXPECT_EQ(m.reponses[0].texte, "ERREUR flux-absent");
    EXPECT_FALSE(m.reponses[0].succes);
    EXPECT_EQ(m.cadre.controleursCrees, 0);
}

TEST(VerbeMaj, IssueRepondueUneDemiSecondePlusTard)
{
    Monde m;
    m.demarrer();
    EXPECT_EQ(m.cadre.verifications, 1);
    m.boucle.avancer(3.0);
    testing::internal::CaptureStderr();
    m.cadre.delegue->installeraEnQuittant({"1.1.0", "2"}, [] {});
    (void)testing::internal::GetCapturedStderr();
    // The half second runs from the outcome, not from the start: 3.0 + 0.5 = 3.5.
    m.boucle.avancer(0.499);
    EXPECT_TRUE(m.reponses.empty());
    m.boucle.avancer(0.001);
    ASSERT_EQ(m.reponses.size(), 1u);
    EXPECT_DOUBLE_EQ(m.reponses[0].instant, 3.5);
    EXPECT_EQ(m.reponses[0].texte, "OK prete 1.1.0 (2)");
    EXPECT_TRUE(m.reponses[0].succes);
}

TEST(VerbeMaj, EchecDeTelechargementSansIssueAttendLAbandon)
{
    Monde m;
    m.demarrer();
    testing::internal::CaptureStderr();
    m.cadre.delegue->valideTrouvee({"1.1.0", "2"});
    m.cadre.delegue->telechargementEchoue({"1.1.0", "2"}, {"domaine.faux", 3001, "délai dépassé"});
    (void)testing::internal::GetCapturedStderr();
    // Ten seconds is well past the half second, so the failed download alone has scheduled no
    // reply.
    m.boucle.avancer(10.0);
    EXPECT_TRUE(m.reponses.empty());
    testing::internal::CaptureStderr();
    m.cadre.delegue->cycleAbandonne({"domaine.faux", 3001, "délai dépassé"});
    (void)testing::internal::GetCapturedStderr();
    m.boucle.avancer(0.5);
    ASSERT_EQ(m.reponses.size(), 1u);
    EXPECT_EQ(m.reponses[0].texte, "ERREUR délai dépassé");
}

TEST(VerbeMaj, SansIssueDelaiDe120Secondes)
{
    Monde m;
    m.demarrer();
    // Still waiting at 119.999; one millisecond later the verb gives up by itself.
    m.boucle.avancer(119.999);
    EXPECT_TRUE(m.reponses.empty());
    m.boucle.avancer(0.001);
    ASSERT_EQ(m.reponses.size(), 1u);
    EXPECT_DOUBLE_EQ(m.reponses[0].instant, 120.0);
    EXPECT_EQ(m.reponses[0].texte, "ERREUR delai");
    EXPECT_FALSE(m.reponses[0].succes);
}

TEST(VerbeMaj, LAbandonSansMiseAJourNeRepondPas)
{
    Monde m;
    m.demarrer();
    testing::internal::CaptureStderr();
    m.cadre.delegue->aucuneTrouvee({"domaine.faux", 1001, "aucune"});
    m.cadre.delegue->cycleAbandonne({"domaine.faux", 1001, "aucune"});
    (void)testing::internal::GetCapturedStderr();
    // Long enough for two half-second delays, so a second reply caused by the abandonment would
    // show up.
    m.boucle.avancer(1.0);
    ASSERT_EQ(m.reponses.size(), 1u);
    EXPECT_EQ(m.reponses[0].texte, "OK a-jour");
}

}  // namespace
