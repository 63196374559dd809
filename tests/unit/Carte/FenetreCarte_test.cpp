/*
 * Drives a card window on a virtual clock with fake services, to pin down what happens between the
 * outcome of the card and the single end callback. A success normally launches a relay process,
 * then waits for its ready notice: the notice ends the window without a fade, while silence or a
 * failed launch makes it fade first. Cancellation, curtain mode and a caller-supplied launch
 * follow their own paths, with no relay. The tests advance the loop by hand, so every delay is
 * checked against exact virtual times rather than real waiting.
 */
#include "Carte/FenetreCarte.h"

#include "fakes/BoucleVirtuelle.h"
#include "fakes/EcranFactice.h"
#include "fakes/CaptureJournal.h"
#include "fakes/FauxContextes.h"
#include "fakes/FauxServices.h"
#include "Socle/NomsAvis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Arguments = std::vector<std::string>;
using Fin = std::pair<bool, std::string>;

// The loop is declared first because most of the fakes are built on a reference to it; members are
// constructed in declaration order and destroyed in reverse, so the loop outlives them.
class BancFenetre : public ::testing::Test {
protected:
    BoucleVirtuelle boucle;
    FauxCentreAvis avis{boucle};
    FausseApplication application;
    FausseSession session{boucle};
    FauxSons sons;
    FauxContextes contextes{boucle};
    EcranFactice ecran{boucle};
    CaptureJournal journal;

    // Read again at each request, so a test can empty it to play an executable that cannot be
    // found.
    std::optional<std::string> executable = "/opt/pavoix/bin/pavoix";
    // What the fake launch returns; -1 plays a start that failed.
    pid_t pidRelais = 4242;
    std::vector<std::pair<std::string, Arguments>> lances;
    std::vector<Fin> fins;
    std::vector<double> heuresFin;

    // Au départ d'un relais : ce que le fils trouve (l'observateur du père déjà en place ?).
    std::function<void()> auDepartDuRelais;

    std::unique_ptr<FenetreCarte> ouvrir(ParametresFenetre p)
    {
        auto f = creer(std::move(p));
        f->montrer();
        f->modele()->demarrer();
        return f;
    }
    // La fenêtre réglée, rien de montré ni de démarré.
    std::unique_ptr<FenetreCarte> creer(ParametresFenetre p)
    {
        // Replaces any end callback the caller had set, so every window built here reports into
        // fins.
        p.fin = [this](bool succes, const std::string& message) {
            fins.emplace_back(succes, message);
            heuresFin.push_back(boucle.maintenant());
        };
        ServicesFenetre s{boucle, avis, ecran, [this] { return executable; },
                          [this](const std::string& chemin, const Arguments& a) {
                              // The attempt is recorded before the hook runs and before the pid is
                              // returned. A failed start therefore still counts as an attempt, and
                              // a notice posted by the hook arrives while the window is still
                              // inside its launch call.
                              lances.emplace_back(chemin, a);
                              if (auDepartDuRelais) auDepartDuRelais();
                              return pidRelais;
                          }};
        ServicesConnexion m{boucle, avis, application, session, sons, [this] { return contextes.creer(); }};
        return std::make_unique<FenetreCarte>(std::move(s), std::move(m), std::move(p));
    }
    ParametresFenetre relais(double vie, std::optional<std::string> prenom = std::nullopt)
    {
        ParametresFenetre p;
        p.prenom = std::move(prenom);
        p.raison = "vous identifier";
        p.relais = vie;
        return p;
    }
    // Un succès de la carte : le modèle le rapporte 1,25 s après.
    void reussir(FenetreCarte& f)
    {
        f.modele()->parMotDePasse();
        // The fake session must hold the expected password before valider() is called with the
        // same one.
        session.motDePasse = "juste";
        f.modele()->valider("juste");
        // 1.3 s goes 0.05 s past the 1.25 s report, so on return the success has been handled and
        // any relay wait has already been running for about 0.05 s.
        boucle.tournerJusqua(boucle.maintenant() + 1.3);
    }
};

TEST(ArgumentsRelais, ExactementCeuxDuRideau)
{
    struct Cas {
        double vie;
        std::optional<std::string> prenom;
        Arguments attendus;
    };
    // A whole number keeps one decimal (60 gives "60.0"), but a value written with an exponent
    // gets none (1e21 gives "1e+21"). Without a first name, both the option and its value are left
    // out.
    const Cas cas[] = {
        {60, "Léa", {"rideau", "--duree", "60.0", "--prenom", "Léa"}},
        {2.5, std::nullopt, {"rideau", "--duree", "2.5"}},
        {0.1, std::nullopt, {"rideau", "--duree", "0.1"}},
        {1e21, std::nullopt, {"rideau", "--duree", "1e+21"}},
    };
    for (const auto& c : cas) EXPECT_EQ(FenetreCarte::argumentsRelais(c.vie, c.prenom), c.attendus);
}

TEST_F(BancFenetre, RideauOpaqueEtAvisPret012sPlusTard)
{
    ParametresFenetre p;
    p.rideau = true;
    auto f = ouvrir(p);
    EXPECT_EQ(ecran.montres, std::vector<bool>{true});
    const double t = boucle.maintenant();
    // Looking 1 ms before and 1 ms after 0.12 s fixes the delay from both sides.
    boucle.tournerJusqua(t + 0.12 - 0.001);
    EXPECT_TRUE(avis.postes.empty());
    boucle.tournerJusqua(t + 0.12 + 0.001);
    EXPECT_EQ(avis.postes, std::vector<std::string>{NomsAvis::avisPret});
}

TEST_F(BancFenetre, SuccesPasseAuRelaisQuiRepondPret)
{
    auto f = ouvrir(relais(60, "Léa"));
    reussir(*f);
    ASSERT_EQ(lances.size(), 1u);
    EXPECT_EQ(lances[0].first, *executable);
    EXPECT_EQ(lances[0].second, (Arguments{"rideau", "--duree", "60.0", "--prenom", "Léa"}));
    const double t = boucle.maintenant();
    avis.poster(NomsAvis::avisPret);
    // 0.01 s is far short of the 1.2 s wait, so an end seen here can only come from the notice.
    boucle.tournerJusqua(t + 0.01);
    EXPECT_EQ(fins, (std::vector<Fin>{{true, ""}}));
    EXPECT_EQ(ecran.fondus, 0) << "l'avis du relais : fin aussitôt, sans fondu";
    // L'attente de 1,2 s échue ensuite ne change rien.
    boucle.tournerJusqua(t + 5);
    EXPECT_EQ(fins.size(), 1u);
    EXPECT_EQ(ecran.fondus, 0);
}

TEST_F(BancFenetre, ObservateurDuRelaisInscritAvantSonDepart)
{
    // Un relais prêt dès son départ (machine calme, père lent) : son avis n'est pas perdu.
    size_t observateursAuDepart = 0;
    auDepartDuRelais = [&] {
        observateursAuDepart = avis.observateurs(NomsAvis::avisPret);
        avis.poster(NomsAvis::avisPret);
    };
    auto f = ouvrir(relais(60));
    reussir(*f);
    ASSERT_EQ(lances.size(), 1u);
    EXPECT_EQ(observateursAuDepart, 1u);
    // No further turn of the loop is needed: reussir() stops about 0.05 s after the launch, so
    // this end comes from the notice posted during it, not from the timeout.
    EXPECT_EQ(fins, (std::vector<Fin>{{true, ""}}));
    EXPECT_EQ(ecran.fondus, 0) << "l'avis du relais : fin aussitôt, sans fondu";
}

TEST_F(BancFenetre, AvantRelaisLitLaReponseAvantDePasserLEcran)
{
    struct Cas {
        const char* nom;
        bool reponseReussie;
        size_t relaisLances;
        int fondus;
    };
    const Cas cas[] = {
        {"réponse réussie : l'écran passe au relais", true, 1u, 0},
        {"réponse d'échec (trousseau parti) : aucun relais, la carte fond", false, 0u, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The fixture is shared by all the cases, so the records of the previous one must be
        // cleared.
        fins.clear();
        lances.clear();
        ecran.fondus = 0;
        std::vector<std::string> ordre;
        auDepartDuRelais = [&] {
            ordre.push_back("relais");
            avis.poster(NomsAvis::avisPret);
        };
        auto p = relais(60);
        p.avantRelais = [&] {
            ordre.push_back("réponse lue");
            return c.reponseReussie;
        };
        auto f = ouvrir(p);
        reussir(*f);
        boucle.tournerJusqua(boucle.maintenant() + 5);
        EXPECT_EQ(lances.size(), c.relaisLances);
        EXPECT_EQ(ordre.front(), "réponse lue");
        // The answer is read once in both cases; a relay adds a second entry, which front() has
        // shown to come after it.
        EXPECT_EQ(ordre.size(), 1 + c.relaisLances);
        EXPECT_EQ(ecran.fondus, c.fondus);
        // A failed answer withholds the relay but does not turn the card's success into a failure.
        EXPECT_EQ(fins, (std::vector<Fin>{{true, ""}}));
    }

    // Un échec ne lit rien : la réponse est celle de l'échec.
    fins.clear();
    bool lue = false;
    auto p = relais(60);
    p.avantRelais = [&] { return lue = true; };
    auto f = ouvrir(p);
    f->modele()->annuler();
    boucle.tournerJusqua(boucle.maintenant() + 1);
    EXPECT_FALSE(lue);
    EXPECT_EQ(fins, (std::vector<Fin>{{false, "annule"}}));
}

TEST_F(BancFenetre, RideauEcouteFermerAvantDeSeDirePretEtGardeUnFermerPrecoce)
{
    ParametresFenetre p;
    p.rideau = true;
    p.duree = 60;
    // creer() rather than ouvrir(), to leave a gap between showing the window and starting its
    // model.
    auto f = creer(p);
    f->montrer();
    EXPECT_EQ(avis.retenus, std::vector<std::string>{NomsAvis::avisFermer}) << "écoute dès montrer()";
    // fermer arrive avant que la carte n'ait démarré son modèle (première image pas encore là).
    avis.poster(NomsAvis::avisFermer);
    // 0.5 s is well past the 0.12 s ready delay, so the ready notice goes out even though the
    // model has not started.
    boucle.tournerJusqua(boucle.maintenant() + 0.5);
    EXPECT_TRUE(fins.empty());
    EXPECT_EQ(avis.postes, (std::vector<std::string>{NomsAvis::avisFermer, NomsAvis::avisPret}));
    // Le modèle démarre : le fermer gardé lui est remis, le rideau se ferme bien avant ses 60 s.
    f->modele()->demarrer();
    boucle.tournerJusqua(boucle.maintenant() + 0.28 + 0.05);
    EXPECT_EQ(fins, (std::vector<Fin>{{true, ""}}));
    // The end alone does not say why the curtain closed; the journal message ties it to the close
    // notice.
    const auto messages = journal.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "rideau refermé par Ormiane"), messages.end());
}

TEST_F(BancFenetre, RelaisMuetFonduApres12s)
{
    auto f = ouvrir(relais(2.5));
    reussir(*f);
    ASSERT_EQ(lances.size(), 1u);
    EXPECT_EQ(lances[0].second, (Arguments{"rideau", "--duree", "2.5"}));
    const double t = boucle.maintenant();
    // The wait began about 0.05 s before t, so this stops near 1.19 s of it, just short of 1.2 s.
    // Taking off less than 0.05 s would already cross the deadline.
    boucle.tournerJusqua(t + 1.2 - 0.06);
    EXPECT_EQ(ecran.fondus, 0);
    // About 1.54 s after the launch: past the 1.2 s wait plus 0.28 s for the fade, 1.48 s in all.
    boucle.tournerJusqua(t + 1.2 + 0.28 + 0.01);
    EXPECT_EQ(ecran.fondus, 1);
    EXPECT_EQ(fins, (std::vector<Fin>{{true, ""}}));
    EXPECT_TRUE(f->modele()->depart());
    // Un avis du relais après l'échéance ne change rien.
    avis.poster(NomsAvis::avisPret);
    boucle.tournerJusqua(boucle.maintenant() + 1);
    EXPECT_EQ(fins.size(), 1u);
}

TEST_F(BancFenetre, RelaisImpossibleFonduAussitot)
{
    struct Cas {
        const char* nom;
        bool sansExecutable;
    };
    for (const Cas c : {Cas{"exécutable introuvable", true}, Cas{"départ échoué", false}}) {
        SCOPED_TRACE(c.nom);
        fins.clear();
        ecran.fondus = 0;
        lances.clear();
        if (c.sansExecutable) executable.reset();
        else {
            // Undoes the reset made by the previous case, so that only the pid makes this one
            // fail.
            executable = "/opt/pavoix/bin/pavoix";
            pidRelais = -1;
        }
        auto f = ouvrir(relais(60));
        reussir(*f);
        EXPECT_EQ(lances.size(), c.sansExecutable ? 0u : 1u);
        // Checked as soon as reussir() returns, about 0.05 s after the success: the fade did not
        // wait out the 1.2 s.
        EXPECT_EQ(ecran.fondus, 1);
        boucle.tournerJusqua(boucle.maintenant() + 5);
        EXPECT_EQ(fins, (std::vector<Fin>{{true, ""}}));
    }
}

TEST_F(BancFenetre, EchecOuRideauSansRelais)
{
    // Une annulation fond toujours le voile et rend l'échec, même avec un relais.
    auto f = ouvrir(relais(60));
    f->modele()->annuler();
    boucle.tournerJusqua(boucle.maintenant() + 1);
    EXPECT_TRUE(lances.empty());
    EXPECT_EQ(fins, (std::vector<Fin>{{false, "annule"}}));
    EXPECT_EQ(ecran.fondus, 1);

    // En rideau, un succès (fermer) ne lance aucun relais.
    fins.clear();
    auto p = relais(60);
    // The relay duration stays set, so it is curtain mode alone that rules the relay out.
    p.rideau = true;
    p.duree = 1.5;
    auto r = ouvrir(p);
    const double t = boucle.maintenant();
    // Here the curtain's own 1.5 s duration brings the success, with 0.28 s more for closing.
    boucle.tournerJusqua(t + 1.5 + 0.28 + 0.01);
    EXPECT_TRUE(lances.empty());
    EXPECT_EQ(fins, (std::vector<Fin>{{true, ""}}));
}

TEST_F(BancFenetre, LancementPrendLaMain)
{
    std::function<void()> fait;
    std::function<void(const std::string&)> etape;
    ParametresFenetre p = relais(60);
    // Keeps both callbacks so the test decides when the launch reports a step and when it is done.
    p.lancement = [&](std::function<void()> f, std::function<void(const std::string&)> e) {
        fait = std::move(f);
        etape = std::move(e);
    };
    auto f = ouvrir(p);
    reussir(*f);
    ASSERT_TRUE(fait);
    // A relay was requested too, but the supplied launch takes precedence over it.
    EXPECT_TRUE(lances.empty());
    EXPECT_TRUE(f->modele()->rideau);
    EXPECT_TRUE(f->modele()->etat().est(Etat::Cas::ouverture));
    etape("Connexion à Ormiane…");
    EXPECT_EQ(f->modele()->etape(), "Connexion à Ormiane…");
    // Ten seconds is far beyond the relay's 1.2 s wait: no timeout applies here, and the window
    // stays until fait() is called.
    boucle.tournerJusqua(boucle.maintenant() + 10);
    EXPECT_TRUE(fins.empty());
    fait();
    boucle.tournerJusqua(boucle.maintenant() + 1);
    EXPECT_EQ(fins, (std::vector<Fin>{{true, ""}}));
}

}  // namespace
