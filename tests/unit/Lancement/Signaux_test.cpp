/*
 * Runs the Signaux verbs against in-memory fakes and compares the reply, the notifications posted
 * and the virtual time spent. A test stores a token or ticket in memoire, calls a verb with the
 * shared context c, then reads avis, preferences and memoire for the effects. Statuses forced and
 * hooks set on memoire act in the middle of a verb, between two keychain operations. Two clocks
 * are in play: boucle measures pauses and slow calls, maintenant dates the tickets.
 */
#include "Lancement/Signaux.h"

#include "Socle/NomsAvis.h"
#include "Trousseau/Trousseau.h"
#include "fakes/BoucleVirtuelle.h"
#include "fakes/CaptureJournal.h"
#include "fakes/FauxHasard.h"
#include "fakes/FauxServices.h"
#include "fakes/PreferencesMemoire.h"
#include "fakes/TrousseauMemoire.h"

#include <gtest/gtest.h>

namespace {
// GoogleTest builds a new fixture for each test, but the table loops inside a test must clear what
// they reuse. Member order matters: avis and c are built from boucle, and trousseau from memoire
// and hasard, so those come first.
struct Signaux_ : ::testing::Test {
    BoucleVirtuelle boucle;
    FauxCentreAvis avis{boucle};
    Signaux::Contexte c{avis, boucle};
    TrousseauMemoire memoire;
    // In Unix seconds, and independent of boucle. A ticket stamped 1700000000 is zero seconds old;
    // one stamped 1699999000 is 1000 seconds old, which the tests expect to be stale.
    double maintenant = 1'700'000'000.0;
    FauxHasard hasard;
    Trousseau trousseau{memoire, hasard, [this] { return maintenant; }};
    PreferencesMemoire preferences;
};
}  // namespace

TEST(NomsAvis, RangesEntiers)
{
    // Written out in full instead of being built from a common prefix, so that a name changed in
    // the header fails here.
    EXPECT_STREQ(NomsAvis::avisTicket, "fr.Norvane.Ormiane.Pavoix.ticket-consomme");
    EXPECT_STREQ(NomsAvis::avisFermer, "fr.Norvane.Ormiane.Pavoix.fermer");
    EXPECT_STREQ(NomsAvis::avisCodeRefuse, "fr.Norvane.Ormiane.Pavoix.code-refuse");
    EXPECT_STREQ(NomsAvis::avisEnrole, "fr.Norvane.Ormiane.Pavoix.enrole");
    EXPECT_STREQ(NomsAvis::avisInconnu, "fr.Norvane.Ormiane.Pavoix.inconnu");
    EXPECT_STREQ(NomsAvis::avisPret, "fr.Norvane.Ormiane.Pavoix.rideau-pret");
    EXPECT_EQ(NomsAvis::longueurCode, 6);
}

TEST_F(Signaux_, PrevenirPostePuisFaitTournerLaBouclePendantLaPause)
{
    std::vector<std::string> trace;
    // The two timers sit on either side of the 0.12 s pause: 0.05 must fire while prevenir waits,
    // 0.2 must still be pending when it returns. A pause that did not run the loop would leave
    // trace empty.
    boucle.apres(0.05, [&] { trace.push_back("pendant"); });
    boucle.apres(0.2, [&] { trace.push_back("apres"); });
    Signaux::prevenir(c, NomsAvis::avisEnrole);
    EXPECT_EQ(avis.postes, std::vector<std::string>{NomsAvis::avisEnrole});
    EXPECT_EQ(avis.heures, std::vector<double>{0.0});  // posté avant la pause
    EXPECT_DOUBLE_EQ(boucle.maintenant(), 0.12);
    EXPECT_EQ(trace, std::vector<std::string>{"pendant"});
}

TEST_F(Signaux_, LesObservateursVoientLeurNomSeulement)
{
    int vus = 0;
    // Another name is posted first, so a delivery that ignored names would already count 1 at the
    // first check.
    avis.observer(NomsAvis::avisFermer, [&] { ++vus; });
    Signaux::prevenir(c, NomsAvis::avisCodeRefuse);
    EXPECT_EQ(vus, 0);
    Signaux::fermer(c);
    EXPECT_EQ(vus, 1);
}

TEST_F(Signaux_, PausesDesEnvoisDirects)
{
    struct Cas {
        std::function<Reponse()> verbe;
        std::string avis;
        double pause;
        std::string reponse;
    };
    const Cas cas[] = {
        {[&] { return Signaux::fermer(c); }, NomsAvis::avisFermer, 0.15, "OK"},
        {[&] { return Signaux::codeRefuse(c); }, NomsAvis::avisCodeRefuse, 0.12, "OK"},
        {[&] {
             // diffuser gets its pause from the caller, and its result is not used here; an empty
             // successful Reponse lets the row pass the common checks.
             Signaux::diffuser(c, NomsAvis::avisTicket, Signaux::pauseProuver);
             return Reponse{"", true};
         },
         NomsAvis::avisTicket, 0.1, ""},
    };
    for (const auto& cas_ : cas) {
        SCOPED_TRACE(cas_.avis);
        avis.postes.clear();
        // The clock is not reset between rows: the second starts at 0.15 and ends at 0.27. Only
        // the difference is compared, with a tolerance for binary rounding.
        const double debut = boucle.maintenant();
        const auto reponse = cas_.verbe();
        EXPECT_EQ(reponse.texte, cas_.reponse);
        EXPECT_TRUE(reponse.succes);
        EXPECT_EQ(avis.postes, std::vector<std::string>{cas_.avis});
        EXPECT_NEAR(boucle.maintenant() - debut, cas_.pause, 1e-9);
    }
}

TEST_F(Signaux_, CodeSelonLeTicket)
{
    struct Cas {
        std::optional<std::string> ticket;
        std::string reponse;
        std::string avis;
    };
    // A code needs the lowercase prefix and exactly six ASCII digits. 000000 must come back with
    // its zeros, so it is handled as text and not as a number. The other forms, including the
    // tickets meant for prouver, are answered like a missing ticket.
    const Cas cas[] = {
        {"code:123456", "OK 123456", NomsAvis::avisTicket},
        {"code:000000", "OK 000000", NomsAvis::avisTicket},
        {"code:12345", "ERREUR absent", NomsAvis::avisInconnu},
        {"code:1234567", "ERREUR absent", NomsAvis::avisInconnu},
        {"code:12a456", "ERREUR absent", NomsAvis::avisInconnu},
        {"code:12 456", "ERREUR absent", NomsAvis::avisInconnu},
        {"code:١٢٣٤٥٦", "ERREUR absent", NomsAvis::avisInconnu},  // chiffres non ASCII
        {"CODE:123456", "ERREUR absent", NomsAvis::avisInconnu},
        {"ok", "ERREUR absent", NomsAvis::avisInconnu},
        {"refus", "ERREUR absent", NomsAvis::avisInconnu},
        {std::nullopt, "ERREUR absent", NomsAvis::avisInconnu},
    };
    for (const auto& cas_ : cas) {
        SCOPED_TRACE(cas_.ticket.value_or("(aucun)"));
        memoire.elements.clear();
        avis.postes.clear();
        // The stamp equals maintenant, so only the form of the ticket decides the result.
        if (cas_.ticket) memoire.ranger("ticket", *cas_.ticket + " 1700000000");
        const double debut = boucle.maintenant();
        const auto reponse = Signaux::code(c, trousseau);
        EXPECT_EQ(reponse.texte, cas_.reponse);
        EXPECT_EQ(reponse.succes, cas_.reponse.starts_with("OK"));
        EXPECT_EQ(avis.postes, std::vector<std::string>{cas_.avis});
        EXPECT_NEAR(boucle.maintenant() - debut, 0.12, 1e-9);
        EXPECT_EQ(memoire.nombre("ticket"), 0u) << "consommé dans tous les cas";
    }
}

TEST_F(Signaux_, CodeAvecUnTicketPerime)
{
    // Well formed, but 1700000000 - 1699999000 = 1000 s old: same reply and same notification as
    // with no ticket.
    memoire.ranger("ticket", "code:123456 1699999000");
    EXPECT_EQ(Signaux::code(c, trousseau).texte, "ERREUR absent");
    EXPECT_EQ(avis.postes, std::vector<std::string>{NomsAvis::avisInconnu});
}

TEST_F(Signaux_, EnrolerCreeLeJetonRetientLePrenomEtPrevient)
{
    const auto reponse = Signaux::enroler(c, trousseau, preferences, std::string("Léa"));
    ASSERT_TRUE(reponse.succes);
    // Reading the token back proves that the reply carries the value stored in the keychain.
    EXPECT_EQ(reponse.texte, "OK " + *trousseau.lireJeton());
    EXPECT_EQ(preferences.valeurs["prenom"], "Léa");
    EXPECT_EQ(avis.postes, std::vector<std::string>{NomsAvis::avisEnrole});
    EXPECT_NEAR(boucle.maintenant(), 0.12, 1e-9);

    // Prénom vide ou absent : l'ancien reste.
    for (const auto& prenom : {std::optional<std::string>(""), std::optional<std::string>()}) {
        EXPECT_TRUE(Signaux::enroler(c, trousseau, preferences, prenom).succes);
        EXPECT_EQ(preferences.valeurs["prenom"], "Léa");
    }
}

TEST_F(Signaux_, EnrolerEnEchecNePrevientPasNiNeRetient)
{
    // The keychain refuses the write as locked. The verb must give up before its other effects: no
    // notification, no name, and a clock still at 0, so no pause either.
    memoire.forceMettreAJour = {StatutTrousseau::verrouille, -1};
    const auto reponse = Signaux::enroler(c, trousseau, preferences, std::string("Léa"));
    EXPECT_EQ(reponse.texte, "ERREUR trousseau");
    EXPECT_FALSE(reponse.succes);
    EXPECT_TRUE(avis.postes.empty());
    EXPECT_TRUE(preferences.valeurs.empty());
    EXPECT_DOUBLE_EQ(boucle.maintenant(), 0.0);
}

TEST_F(Signaux_, ProuverSelonLeTicket)
{
    struct Cas {
        std::optional<std::string> ticket;
        std::optional<std::string> reponse;  // rien : la carte prend le relais
        bool avis;
    };
    // The token must exist first: the table quotes it, and without it the verb answers absent
    // before looking at the ticket.
    ASSERT_TRUE(trousseau.creerJeton());
    const std::string jeton = *trousseau.lireJeton();
    // A fresh ticket settles the matter: ok gives the token, while refus and even a well-formed
    // code give annule. A stale or unstamped ticket gives no answer, yet is consumed all the same.
    const Cas cas[] = {
        {"ok 1700000000", "OK " + jeton, true},
        {"refus 1700000000", "ERREUR annule", true},
        {"code:123456 1700000000", "ERREUR annule", true},
        {"ok 1699999000", std::nullopt, false},  // périmé : consommé, la carte
        {"ok", std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& cas_ : cas) {
        SCOPED_TRACE(cas_.ticket.value_or("(aucun)"));
        // Unlike in CodeSelonLeTicket, memoire.elements is not cleared, since that would erase the
        // token. The last check of each row shows that its ticket is already gone.
        avis.postes.clear();
        if (cas_.ticket) memoire.ranger("ticket", *cas_.ticket);
        const double debut = boucle.maintenant();
        const auto reponse = Signaux::prouverParTicket(c, trousseau, preferences, std::nullopt);
        ASSERT_EQ(reponse.has_value(), cas_.reponse.has_value());
        if (reponse) {
            EXPECT_EQ(reponse->texte, *cas_.reponse);
            EXPECT_EQ(reponse->succes, cas_.reponse->starts_with("OK"));
        }
        EXPECT_EQ(avis.postes, cas_.avis ? std::vector<std::string>{NomsAvis::avisTicket} : std::vector<std::string>{});
        EXPECT_NEAR(boucle.maintenant() - debut, cas_.avis ? 0.1 : 0.0, 1e-9);
        EXPECT_EQ(memoire.nombre("ticket"), 0u);
    }
}

TEST_F(Signaux_, ProuverSansJetonNePrendPasLeTicket)
{
    // The ticket is good but there is no token to return. The token is checked before anything is
    // consumed, so the ticket stays for later use, and the result is an error, not an empty value
    // that would bring up the card.
    memoire.ranger("ticket", "ok 1700000000");
    const auto reponse = Signaux::prouverParTicket(c, trousseau, preferences, std::string("Léa"));
    ASSERT_TRUE(reponse);
    EXPECT_EQ(reponse->texte, "ERREUR absent");
    EXPECT_FALSE(reponse->succes);
    EXPECT_TRUE(avis.postes.empty());
    EXPECT_EQ(memoire.nombre("ticket"), 1u);
    EXPECT_TRUE(preferences.valeurs.empty());
}

TEST_F(Signaux_, ProuverRetientLePrenomEtRelitLeJeton)
{
    ASSERT_TRUE(trousseau.creerJeton());
    memoire.ranger("ticket", "ok 1700000000");
    // Le jeton disparaît entre la prise du ticket et la réponse.
    memoire.avantSupprimer = [this] {
        memoire.avantSupprimer = nullptr;
        std::erase_if(memoire.elements, [](const auto& e) { return e.compte == "jeton-appareil"; });
    };
    const auto reponse = Signaux::prouverParTicket(c, trousseau, preferences, std::string("Zoé"));
    ASSERT_TRUE(reponse);
    EXPECT_EQ(reponse->texte, "ERREUR absent");
    EXPECT_EQ(preferences.valeurs["prenom"], "Zoé");
    EXPECT_EQ(avis.postes, std::vector<std::string>{NomsAvis::avisTicket});
}

TEST_F(Signaux_, ChaqueVerbeFaitSonTravailDuTrousseauDansUneSeance)
{
    struct Cas {
        const char* verbe;
        std::function<void()> appel;
    };
    // The same two items suit the three verbs, even code, for which an ok ticket is not a code.
    // Replies are ignored here; only the time bounds count.
    const Cas cas[] = {
        {"enroler", [&] { Signaux::enroler(c, trousseau, preferences, std::string("Léa")); }},
        {"code", [&] { Signaux::code(c, trousseau); }},
        {"prouver", [&] { Signaux::prouverParTicket(c, trousseau, preferences, std::string("Léa")); }},
    };
    for (const auto& cas_ : cas) {
        SCOPED_TRACE(cas_.verbe);
        memoire.elements.clear();
        memoire.appels.clear();
        memoire.bornes.clear();
        memoire.ranger("jeton-appareil", "jeton");
        memoire.ranger("ticket", "ok 1700000000");
        cas_.appel();
        // A single entry means the bound was set once for the whole verb, not again for each
        // keychain operation.
        EXPECT_EQ(memoire.bornes, std::vector<double>{Trousseau::tempsVerbe});
        ASSERT_FALSE(memoire.appels.empty());
        for (const auto& appel : memoire.appels) EXPECT_EQ(appel.borne, Trousseau::tempsVerbe) << appel.operation;
        EXPECT_EQ(memoire.borne, std::nullopt) << "séance refermée";
    }
}

TEST_F(Signaux_, EnrolerSansPrenomEnregistrableGardeSonJeton)
{
    // The token is already written when saving the name fails, so the enrolment stands. One
    // attempt is expected, without a retry.
    preferences.refuse = true;
    const auto reponse = Signaux::enroler(c, trousseau, preferences, std::string("Léa"));
    ASSERT_TRUE(reponse.succes);
    EXPECT_EQ(reponse.texte, "OK " + *trousseau.lireJeton());
    EXPECT_EQ(preferences.ecritures, 1);
    EXPECT_EQ(avis.postes, std::vector<std::string>{NomsAvis::avisEnrole});
}

// Le prénom ne s'écrit que s'il reste au verbe le temps de l'écrire : le trousseau lent
// ne fait pas dépasser le temps du verbe par l'attente des préférences.
TEST_F(Signaux_, LePrenomNAttendQueSIlResteLeTemps)
{
    struct Cas {
        const char* verbe;
        double dureeAppel;  // secondes virtuelles par opération du trousseau
        bool retenu;
    };
    // enroler sans jeton : deux opérations avant le prénom ; prouver : une.
    const Cas cas[] = {
        {"enroler", 0.0, true},
        {"enroler", 1.5, true},   // 3,0 s passées : 1,4 s restent
        {"enroler", 1.7, false},  // 3,4 s passées : 1,0 s reste
        {"prouver", 3.1, true},
        {"prouver", 3.3, false},
    };
    // The remarks in the table imply 4.4 s in all. For prouver, 3.1 s spent leaves 1.3 and the
    // name is written; 3.3 s leaves 1.1 and it is not. The cutoff lies between those two
    // remainders.
    for (const auto& cas_ : cas) {
        SCOPED_TRACE(::testing::Message() << cas_.verbe << " " << cas_.dureeAppel);
        CaptureJournal journal;
        memoire.elements.clear();
        preferences.valeurs.clear();
        const bool enroler = std::string(cas_.verbe) == "enroler";
        if (!enroler) {
            memoire.ranger("jeton-appareil", "jeton");
            memoire.ranger("ticket", "ok 1700000000");
        }
        // Each keychain operation moves the virtual clock, as a slow keychain would. The hook
        // refers to the current row, so it is removed right after the verb.
        memoire.avantChaqueAppel = [&] { boucle.avancer(cas_.dureeAppel); };
        const auto reponse = enroler ? Signaux::enroler(c, trousseau, preferences, std::string("Léa"))
                                     : *Signaux::prouverParTicket(c, trousseau, preferences, std::string("Léa"));
        memoire.avantChaqueAppel = nullptr;
        EXPECT_TRUE(reponse.succes) << reponse.texte;
        EXPECT_EQ(preferences.valeurs.count("prenom"), cas_.retenu ? 1u : 0u);
        const auto notes = journal.messages();
        EXPECT_EQ(std::count(notes.begin(), notes.end(), "prénom non enregistré : temps du verbe écoulé"),
                  cas_.retenu ? 0 : 1);
    }
}

TEST_F(Signaux_, ProuverDevantUnTrousseauMuet)
{
    memoire.ranger("jeton-appareil", "jeton");
    memoire.ranger("ticket", "ok 1700000000");
    // One read goes unanswered, and it is the first: the verb stops there, before taking the
    // ticket, which can serve for another try.
    memoire.forceCopier = {StatutTrousseau::indisponible, 1};
    const auto reponse = Signaux::prouverParTicket(c, trousseau, preferences, std::string("Léa"));
    ASSERT_TRUE(reponse);
    EXPECT_EQ(reponse->texte, "ERREUR trousseau");  // pas « absent » : le jeton est peut-être là
    EXPECT_FALSE(reponse->succes);
    EXPECT_EQ(memoire.nombre("ticket"), 1u);
    EXPECT_TRUE(avis.postes.empty());
    EXPECT_TRUE(preferences.valeurs.empty());
}

TEST_F(Signaux_, ProuverRelectureMuetteRendLeJetonLuAuDebut)
{
    memoire.ranger("jeton-appareil", "jeton");
    memoire.ranger("ticket", "ok 1700000000");
    // Le ticket pris, le trousseau ne répond plus.
    memoire.avantSupprimer = [this] {
        memoire.avantSupprimer = nullptr;
        // Silence is not treated as absence. When the second read shows the token gone, the reply
        // is absent; here nothing contradicts the first read, so its value is returned.
        memoire.forceCopier = {StatutTrousseau::indisponible, -1};
    };
    const auto reponse = Signaux::prouverParTicket(c, trousseau, preferences, std::nullopt);
    ASSERT_TRUE(reponse);
    EXPECT_EQ(reponse->texte, "OK jeton");
    EXPECT_EQ(memoire.nombre("ticket"), 0u);
    EXPECT_EQ(avis.postes, std::vector<std::string>{NomsAvis::avisTicket});
}

TEST_F(Signaux_, EnrolerDontLEcritureResteSansReponse)
{
    // effet says whether the write took place although its answer is uncertain; relectureMuette
    // leaves one later read unanswered as well.
    struct Cas {
        bool effet;
        bool relectureMuette;
        bool succes;
    };
    // The outcome follows what the keychain really holds. With the new token in place the verb
    // succeeds, even through one mute read; with ancien still there it reports an error.
    const Cas cas[] = {{true, false, true}, {false, false, false}, {true, true, true}};
    for (const auto& cas_ : cas) {
        SCOPED_TRACE(::testing::Message() << cas_.effet << cas_.relectureMuette);
        memoire.elements.clear();
        avis.postes.clear();
        memoire.ranger("jeton-appareil", "ancien");
        memoire.forceMettreAJour = {StatutTrousseau::incertain, 1, cas_.effet};
        memoire.forceCopier = {StatutTrousseau::indisponible, cas_.relectureMuette ? 1 : 0};
        const auto reponse = Signaux::enroler(c, trousseau, preferences, std::nullopt);
        EXPECT_EQ(reponse.succes, cas_.succes);
        const auto tenu = trousseau.lireJeton();
        if (reponse.succes) {
            EXPECT_EQ(reponse.texte, "OK " + *tenu);
            EXPECT_EQ(avis.postes, std::vector<std::string>{NomsAvis::avisEnrole});
        } else {
            EXPECT_EQ(reponse.texte, "ERREUR trousseau");
            EXPECT_EQ(tenu, "ancien");
            EXPECT_TRUE(avis.postes.empty());
        }
    }
}
