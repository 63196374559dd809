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
    fil.join();
    boucle.tournerPendant(0.1);
    EXPECT_EQ(trace.find('a') < trace.find('b'), true);
    EXPECT_NE(trace.find('f'), std::string::npos);
    EXPECT_EQ(tics, 3);
    EXPECT_GE(boucle.maintenant() - debut, 0.1);
}
