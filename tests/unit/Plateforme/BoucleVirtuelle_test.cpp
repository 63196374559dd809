/*
 * Drives a simulated loop whose clock moves by the durations the tests pass in. Tasks and timers
 * are posted first, then avancer, tournerPendant or tournerToujours runs what falls due. The
 * checks cover execution order, the time a callback sees, and the release of what a timer
 * captured.
 */
#include "fakes/BoucleVirtuelle.h"

#include <gtest/gtest.h>

#include <string>

TEST(BoucleVirtuelle, EcheancesDansLOrdreEtEgalitesDansLOrdreDePose)
{
    BoucleVirtuelle boucle;
    std::string trace;
    boucle.apres(2.0, [&] { trace += "c"; });
    boucle.apres(1.0, [&] { trace += "a"; });
    boucle.apres(1.0, [&] { trace += "b"; });
    boucle.apres(-5.0, [&] { trace += "0"; });  // négatif : tout de suite
    boucle.avancer(0.999);
    EXPECT_EQ(trace, "0");
    boucle.avancer(0.001);
    EXPECT_EQ(trace, "0ab");
    boucle.avancer(5.0);
    EXPECT_EQ(trace, "0abc");
    EXPECT_DOUBLE_EQ(boucle.maintenant(), 6.0);
}

TEST(BoucleVirtuelle, UneTachePoseeParUneTacheGardeSonEcheance)
{
    BoucleVirtuelle boucle;
    std::vector<double> instants;
    boucle.apres(1.0, [&] {
        instants.push_back(boucle.maintenant());
        // Due at 1.0 + 0.5 = 1.5: the delay counts from the instant of the running task, not from
        // the 10.0 that avancer is heading for.
        boucle.apres(0.5, [&] { instants.push_back(boucle.maintenant()); });
    });
    boucle.avancer(10.0);
    ASSERT_EQ(instants.size(), 2u);
    EXPECT_DOUBLE_EQ(instants[0], 1.0);
    EXPECT_DOUBLE_EQ(instants[1], 1.5);
}

TEST(BoucleVirtuelle, MinuteurRepeteQuiSArreteLuiMeme)
{
    BoucleVirtuelle boucle;
    int tics = 0;
    // Ticks fall at 0.25 and 0.5 before 0.6, then at 0.75 and 1.0; the fourth returns false, which
    // takes the timer out of the queue.
    boucle.repeter(0.25, [&] { return ++tics < 4; });
    boucle.avancer(0.6);
    EXPECT_EQ(tics, 2);
    boucle.avancer(100.0);
    EXPECT_EQ(tics, 4);
    EXPECT_EQ(boucle.enAttente(), 0u);
}

TEST(BoucleVirtuelle, MinuteurEnMarcheLibereAvecLaBoucle)
{
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> temoin = capture;
    {
        BoucleVirtuelle boucle;
        boucle.repeter(1.0, [capture] { return ++*capture > 0; });
        // Leaves the timer's closure as sole owner, so the witness expires only if destroying the
        // loop frees a timer that is still armed.
        capture.reset();
        boucle.avancer(3.5);
        EXPECT_EQ(*temoin.lock(), 3);
    }
    EXPECT_TRUE(temoin.expired()) << "un minuteur qui se tient lui-même ne meurt jamais";
}

TEST(BoucleVirtuelle, TournerPendantEtSurPrincipal)
{
    BoucleVirtuelle boucle;
    bool fait = false;
    boucle.surPrincipal([&] { fait = true; });
    boucle.tournerPendant(0.12);
    EXPECT_TRUE(fait);
    EXPECT_DOUBLE_EQ(boucle.maintenant(), 0.12);
}

TEST(BoucleVirtuelle, TournerToujoursVideLaFile)
{
    BoucleVirtuelle boucle;
    int n = 0;
    boucle.apres(900.0, [&] { ++n; });
    // The exception is how this call ends once the queue is empty; the task due at 900 has run
    // before it.
    EXPECT_THROW(boucle.tournerToujours(), SortieBoucle);
    EXPECT_EQ(n, 1);
}
