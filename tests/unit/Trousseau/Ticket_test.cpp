/*
 * Checks the single-use ticket kept in Trousseau, using an in-memory store and a clock set by
 * hand. poserTicket writes a payload and whole seconds under one name; prendreTicket copies that
 * element, deletes it, and returns the payload only if the deletion succeeded and the time is
 * within 120 s either way. The cases force a status or run a hook just before the deletion, so
 * failures and races play out in one thread, and the recorded calls show the order of operations.
 */
#include "Trousseau/Trousseau.h"
#include "fakes/FauxHasard.h"
#include "fakes/TrousseauMemoire.h"

#include <gtest/gtest.h>

namespace {
struct Ticket : ::testing::Test {
    TrousseauMemoire memoire;
    double maintenant = 1'700'000'000.0;
    FauxHasard hasard;
    // Declared after memoire and hasard because members are built in declaration order. The lambda
    // reads maintenant at each call, so assigning the field moves the clock without rebuilding
    // trousseau.
    Trousseau trousseau{memoire, hasard, [this] { return maintenant; }};
};
}  // namespace

TEST_F(Ticket, PoseEnSecondesEntieresTronquees)
{
    struct Cas {
        double heure;
        std::string valeur;
    };
    // Truncation goes toward zero: -1.5 gives -1 where a floor would give -2, and 59.999 gives 59
    // where rounding would give 60.
    const Cas cas[] = {
        {1'700'000'000.9, "ok 1700000000"},
        {1'700'000'000.0, "ok 1700000000"},
        {59.999, "ok 59"},
        {-1.5, "ok -1"},
    };
    for (const auto& c : cas) {
        maintenant = c.heure;
        trousseau.poserTicket("ok");
        ASSERT_NE(memoire.trouver("ticket"), nullptr);
        EXPECT_EQ(memoire.trouver("ticket")->donnees, c.valeur);
    }
    // Four poses leave one element, so each pose replaces the previous ticket.
    EXPECT_EQ(memoire.nombre("ticket"), 1u);
    EXPECT_EQ(memoire.trouver("ticket")->libelle, "Ormiane — identification en cours");
}

TEST_F(Ticket, PriseSelonLaFenetreEtLaForme)
{
    struct Cas {
        std::string valeur;
        double maintenant;
        std::optional<std::string> charge;
    };
    // The bound applies to the unrounded gap: 1120.5 - 1000 is refused, while 1120.5 - 1000.5 is
    // exactly 120 and passes. The nan row matters because ordered comparisons with nan are false,
    // so a test that only rejects gaps above 120 would let it through.
    const Cas cas[] = {
        {"ok 1000", 1000, "ok"},
        {"ok 1000", 1120, "ok"},           // exactement 120 s : accepté
        {"ok 1000", 1120.5, std::nullopt},  // au-delà : refusé
        {"ok 1000", 1121, std::nullopt},
        {"ok 1000", 940, "ok"},            // 60 s dans le futur
        {"ok 1000", 880, "ok"},
        {"ok 1000", 879.5, std::nullopt},
        {"ok 1000.5", 1120.5, "ok"},
        {"code:123456 1000", 1000, "code:123456"},
        {"refus 1000", 1000, "refus"},
        {"ok  1000", 1000, "ok"},          // blancs répétés : morceaux vides écartés
        {" ok 1000 ", 1000, "ok"},
        {"ok 1e3", 1000, "ok"},
        {"ok", 1000, std::nullopt},
        {"ok abc", 1000, std::nullopt},
        {"ok 1000abc", 1000, std::nullopt},
        {"code: 123456 1000", 1000, std::nullopt},  // trois morceaux
        {"ok\t1000", 1000, std::nullopt},  // une tabulation n'est pas un blanc
        {"ok nan", 1000, std::nullopt},
        {"ok inf", 1000, std::nullopt},
        {"   ", 1000, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur + " @ " + std::to_string(c.maintenant));
        memoire.elements.clear();
        memoire.ranger("ticket", c.valeur);
        maintenant = c.maintenant;
        EXPECT_EQ(trousseau.prendreTicket(), c.charge);
        EXPECT_EQ(memoire.nombre("ticket"), 0u) << "consommé quoi qu'il contienne";
        EXPECT_EQ(trousseau.prendreTicket(), std::nullopt) << "pris une seule fois";
    }
}

TEST_F(Ticket, ValeurIlisibleNiLueNiConsommee)
{
    // Unlike a malformed or expired ticket, these values stop the take at the copy, with no
    // deletion attempted.
    for (const char* valeur : {"", "-", "\xff 1700000000"}) {
        memoire.elements.clear();
        memoire.appels.clear();
        memoire.ranger("ticket", valeur);
        EXPECT_EQ(trousseau.prendreTicket(), std::nullopt);
        EXPECT_EQ(memoire.operations(), std::vector<std::string>{"copier"});
    }
}

TEST_F(Ticket, DeuxPosesDeSuiteSeuleLaSecondeCompte)
{
    trousseau.poserTicket("refus");
    maintenant += 1;
    trousseau.poserTicket("ok");
    EXPECT_EQ(trousseau.prendreTicket(), "ok");
    EXPECT_EQ(trousseau.prendreTicket(), std::nullopt);
}

TEST_F(Ticket, LaSuppressionViseLElementLu)
{
    trousseau.poserTicket("ok");
    // Copied before the take, which removes the element that holds it.
    const std::string reference = memoire.trouver("ticket")->reference;
    memoire.appels.clear();
    EXPECT_EQ(trousseau.prendreTicket(), "ok");
    ASSERT_EQ(memoire.operations(), (std::vector<std::string>{"copier", "supprimer"}));
    // The deletion carries the reference of the element read; by name alone it could remove a
    // ticket posed since the copy.
    Requete attendue = Trousseau::requete("ticket");
    attendue["reference"] = reference;
    EXPECT_EQ(memoire.appels[1].requete, attendue);
}

TEST_F(Ticket, UnAutrePreneurPasseEntreLectureEtSuppression)
{
    trousseau.poserTicket("ok");
    memoire.avantSupprimer = [this] {
        memoire.avantSupprimer = nullptr;
        memoire.elements.clear();  // l'autre l'a pris
    };
    // The payload was already read, but only the taker whose deletion succeeds may use it.
    EXPECT_EQ(trousseau.prendreTicket(), std::nullopt);
}

TEST_F(Ticket, UnNouveauTicketPoseEntreTempsResteIntact)
{
    trousseau.poserTicket("refus");
    // The hook disarms itself, otherwise the second take would clear the new ticket too.
    memoire.avantSupprimer = [this] {
        memoire.avantSupprimer = nullptr;
        memoire.elements.clear();  // pris par un autre…
        trousseau.poserTicket("ok");  // …puis un nouveau posé par le lanceur
    };
    EXPECT_EQ(trousseau.prendreTicket(), std::nullopt);
    EXPECT_EQ(trousseau.prendreTicket(), "ok");
}

TEST_F(Ticket, SuppressionRefuseeRendLeTicketIlisibleEtNeDonneRien)
{
    trousseau.poserTicket("ok");
    memoire.forceSupprimer = {StatutTrousseau::verrouille, 2};
    EXPECT_EQ(trousseau.prendreTicket(), std::nullopt);
    ASSERT_NE(memoire.trouver("ticket"), nullptr);
    // The value is overwritten with "-", which later takes refuse, so a ticket that could not be
    // deleted cannot be used twice.
    EXPECT_EQ(memoire.trouver("ticket")->donnees, "-");
    EXPECT_EQ(trousseau.prendreTicket(), std::nullopt);
}

TEST_F(Ticket, LectureEnEchecNeSupprimeRien)
{
    trousseau.poserTicket("ok");
    memoire.appels.clear();
    memoire.forceCopier = {StatutTrousseau::indisponible, 1};
    EXPECT_EQ(trousseau.prendreTicket(), std::nullopt);
    EXPECT_EQ(memoire.operations(), std::vector<std::string>{"copier"});
    // A failed read costs nothing: the ticket is still there for the next take.
    EXPECT_EQ(trousseau.prendreTicket(), "ok");
}

// Une suppression incertaine ne dit pas qui a retiré le ticket : personne ne s'en sert, et
// il ne se lit plus ensuite.
TEST_F(Ticket, SuppressionIncertaineNeDonneRien)
{
    for (const bool effet : {true, false}) {
        SCOPED_TRACE(effet);
        memoire.elements.clear();
        // The stamp equals the fixture's clock, so the refusal comes from the deletion status and
        // not from age.
        memoire.ranger("ticket", "ok 1700000000");
        memoire.forceSupprimer = {StatutTrousseau::incertain, 1, effet};
        EXPECT_EQ(trousseau.prendreTicket(), std::nullopt);
        EXPECT_EQ(trousseau.lireTrousseau("ticket"), std::nullopt);
        EXPECT_EQ(trousseau.prendreTicket(), std::nullopt);
    }
}
