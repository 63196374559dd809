/*
 * Runs the GLib loop against the real clock, so the tests use short delays and check order or
 * lower bounds rather than exact instants. Tasks handed over by another thread through
 * surPrincipal wait until the owning thread turns the loop with tournerPendant.
 */
#include "Plateforme/linux/BoucleGlib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

TEST(BoucleGlib, DelaisMinuteurEtRenduDepuisUnAutreFil)
{
    BoucleGlib boucle;
    const double debut = boucle.maintenant();
    std::string trace;
    int tics = 0;
    boucle.apres(0.05, [&] { trace += "b"; });
    boucle.apres(0.01, [&] { trace += "a"; });
    boucle.repeter(0.01, [&] { return ++tics < 3; });
    std::thread fil([&] { boucle.surPrincipal([&] { trace += "f"; }); });
    // Joining before the loop turns proves that the posted task is kept until then.
    fil.join();
    boucle.tournerPendant(0.1);
    EXPECT_EQ(trace.find('a') < trace.find('b'), true);
    EXPECT_NE(trace.find('f'), std::string::npos);
    EXPECT_EQ(tics, 3);
    EXPECT_GE(boucle.maintenant() - debut, 0.1);
}

TEST(BoucleGlib, LeRenduSExecuteSurLeFilPrincipal)
{
    // Le fil de travail rend sa tâche pendant que le fil principal ne fait pas tourner la boucle.
    BoucleGlib boucle;
    const auto principal = std::this_thread::get_id();
    std::thread::id executant;
    std::atomic<bool> rendu = false;
    std::thread fil([&] {
        boucle.surPrincipal([&] { executant = std::this_thread::get_id(); });
        rendu = true;
    });
    fil.join();
    EXPECT_TRUE(rendu);
    // A default-constructed thread id stands for no thread, so equality means the task has not run
    // yet. The join above makes this read of executant free of a race.
    EXPECT_EQ(executant, std::thread::id()) << "rien ne s'exécute avant que la boucle tourne";
    boucle.tournerPendant(0.05);
    EXPECT_EQ(executant, principal);
}
