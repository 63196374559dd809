#include "Plateforme/AvisRetenus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
constexpr const char* fermer = "fr.Norvane.Ormiane.Pavoix.fermer";

// Les tâches différées attendent ici que le « fil principal » les prenne.
struct Banc {
    AvisRetenus retenus;
    std::vector<std::function<void()>> differees;
    AvisRetenus::Differer differer = [this](std::function<void()> f) { differees.push_back(std::move(f)); };

    void executerDifferees()
    {
        auto taches = std::move(differees);
        differees.clear();
        for (auto& f : taches) f();
    }
};
}  // namespace

TEST(AvisRetenus, UnAvisArriveAvantLObservateurLuiEstRemisPlusTard)
{
    Banc b;
    EXPECT_FALSE(b.retenus.retenu(fermer));
    b.retenus.retenir(fermer);
    EXPECT_TRUE(b.retenus.retenu(fermer));
    b.retenus.arrivee(fermer);  // la carte n'existe pas encore

    int vus = 0;
    b.retenus.inscrire(fermer, [&] { ++vus; }, b.differer);
    EXPECT_EQ(vus, 0) << "jamais pendant l'inscription";
    ASSERT_EQ(b.differees.size(), 1u);
    b.executerDifferees();
    EXPECT_EQ(vus, 1);

    // Ensuite, chaque avis va à l'observateur, aussitôt ; rien n'est plus gardé.
    b.retenus.arrivee(fermer);
    EXPECT_EQ(vus, 2);
    EXPECT_TRUE(b.differees.empty());
}

TEST(AvisRetenus, Cas)
{
    struct Cas {
        const char* nom;
        int avantInscription;   // avis arrivés avant le premier observateur
        int attendusPremier;    // remis au premier (différés)
        int attendusSecond;     // le second observateur, inscrit après, n'en reçoit aucun
    };
    const Cas cas[] = {
        {"aucun avis", 0, 0, 0},
        {"un avis", 1, 1, 0},
        {"deux avis (fermer répété)", 2, 2, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Banc b;
        b.retenus.retenir(fermer);
        for (int i = 0; i < c.avantInscription; ++i) b.retenus.arrivee(fermer);
        int premier = 0, second = 0;
        b.retenus.inscrire(fermer, [&] { ++premier; }, b.differer);
        b.retenus.inscrire(fermer, [&] { ++second; }, b.differer);
        b.executerDifferees();
        EXPECT_EQ(premier, c.attendusPremier);
        EXPECT_EQ(second, c.attendusSecond);
        // Un avis suivant va aux deux.
        b.retenus.arrivee(fermer);
        EXPECT_EQ(premier, c.attendusPremier + 1);
        EXPECT_EQ(second, 1);
    }
}

TEST(AvisRetenus, UnNomNonRetenuNEstPasGarde)
{
    Banc b;
    b.retenus.arrivee(fermer);  // personne ne l'écoute : perdu, comme sur le bus
    EXPECT_FALSE(b.retenus.retenu(fermer));
    b.retenus.retenir(fermer);
    int vus = 0;
    b.retenus.inscrire(fermer, [&] { ++vus; }, b.differer);
    b.executerDifferees();
    EXPECT_EQ(vus, 0);
}
