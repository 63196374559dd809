// Le lancement décide de ce qu'il trouve à l'instant : copies installées, FileMaker en
// marche, touche Alt, jeton.
#include "Lancement/Lancer.h"

#include "Lancement/FileMaker.h"
#include "fakes/ApplicationFactice.h"
#include "fakes/CaptureJournal.h"
#include "fakes/FauxHasard.h"
#include "fakes/PreferencesMemoire.h"
#include "fakes/TrousseauMemoire.h"
#include "Plateforme/ServicesTrousseau.h"
#include "Trousseau/Trousseau.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Lignes = std::vector<std::string>;

// Runs lancer against fakes and checks, case by case, which of three ways out it takes: an alert,
// a plain opening of FileMaker, or a request for the card. Each case builds a fresh Poste,
// arranges the fakes, then passes callbacks that append a word to one ordered list, so a
// comparison of that list checks the order of effects as well as their presence. The first test
// passes null for the last four services, the second fills in the background token read and the
// card preparation, and the third the session place and the callback that brings a card forward.
const std::string ancienne = "/usr/share/applications/filemaker-pro-19.desktop";
const std::string recente = "/opt/filemaker/filemaker-pro-21.desktop";
const std::string jetonValable(64, 'a');

// "illisible" differs from "absent": the token is in the store but reading it fails. The launch
// must keep the two apart, since a missing token leads to enrolment and an unreadable one to the
// fingerprint card.
enum class Jeton { present, absent, illisible };

// Ce que le lancement trouve sur le poste ; le trousseau à une heure fixe.
struct Poste {
    // Declaration order matters twice. The trousseau is built from magasin and hasard, which must
    // already exist, and the tests unpack Poste with structured bindings, which follow this order
    // and must name every field, so a new field means changing each of them.
    ApplicationFactice fm;
    TrousseauMemoire magasin;
    FauxHasard hasard;
    // The clock is fixed, so the time written into a ticket is known in advance: a "refus" ticket
    // is stored as "refus 1800000000".
    Trousseau trousseau{magasin, hasard, [] { return 1.8e9; }};
    PreferencesMemoire preferences;
    CaptureJournal journal;
};

TEST(Lancer, DecisionsDuLancement)
{
    struct Cas {
        const char* nom;
        bool installe;
        std::vector<ApplicationFactice::EnMarche> enMarche;
        bool alt;
        Jeton jeton;
        std::optional<std::string> prenom;
        // Attendu.
        Lignes evenements;  // alerte, ouverture, carte, statut, dans l'ordre
        Lignes journal;
        // The ticket's charge without its time; the check below adds " 1800000000". Empty means
        // that no ticket may be left in the store.
        std::optional<std::string> ticket;
        // Three outcomes in one field: empty means no card is requested, false a card for the
        // fingerprint, true a card for entering a code.
        std::optional<bool> parCode;  // la carte, et sur quelle saisie
    };
    const Lignes alerte = {"alerte", "statut 1"};
    // Also serves as a switch further down: a case whose expected events equal this list must have
    // opened exactly one copy, and the others none.
    const Lignes simple = {"ouverture", "statut 0"};
    // The rows fix the precedence of the decisions. Missing FileMaker wins over Alt and over any
    // token state; a running FileMaker, ready or still starting, wins over Alt, so that row
    // expects no "refus" ticket; Alt wins over the token. Only when none of these applies does the
    // token choose the card.
    const Cas cas[] = {
        {"sans FileMaker, Alt tenue", false, {}, true, Jeton::present, "Léa", alerte, {}, std::nullopt, std::nullopt},
        {"sans FileMaker, sans jeton", false, {}, false, Jeton::absent, std::nullopt, alerte, {}, std::nullopt,
         std::nullopt},
        {"sans FileMaker, trousseau muet", false, {}, false, Jeton::illisible, std::nullopt, alerte, {},
         std::nullopt, std::nullopt},
        {"en marche et prêt", true, {{7, true}}, false, Jeton::present, std::nullopt, simple,
         {"FileMaker déjà lancé : ouverture simple"}, std::nullopt, std::nullopt},
        {"en train de démarrer, Alt tenue", true, {{7, false}}, true, Jeton::absent, std::nullopt, simple,
         {"FileMaker déjà lancé : ouverture simple"}, std::nullopt, std::nullopt},
        {"Alt tenue", true, {}, true, Jeton::present, std::nullopt, simple, {"touche ⌥ tenue : page de connexion"},
         "refus", std::nullopt},
        {"Alt tenue, sans jeton", true, {}, true, Jeton::absent, std::nullopt, simple,
         {"touche ⌥ tenue : page de connexion"}, "refus", std::nullopt},
        {"jeton : carte d'empreinte", true, {}, false, Jeton::present, "Léa", {"carte"}, {}, std::nullopt, false},
        {"sans jeton : carte d'enrôlement", true, {}, false, Jeton::absent, std::nullopt, {"carte"},
         {"Mac sans jeton : carte d'enrôlement"}, std::nullopt, true},
        {"trousseau muet : carte d'empreinte", true, {}, false, Jeton::illisible, "Léa", {"carte"},
         {"jeton illisible : carte d'empreinte"}, std::nullopt, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Poste poste;
        auto& [fm, magasin, hasard, trousseau, preferences, journal] = poste;
        // The older copy is listed first, so a launch that simply took the first entry would fail
        // the checks against recente.
        if (c.installe) fm.installees = {{ancienne, "19.6"}, {recente, "21.1"}};
        fm.enMarche = c.enMarche;
        if (c.jeton != Jeton::absent) magasin.ranger("jeton-appareil", jetonValable);
        // The token stored just above stays in place; only the answer to a read is replaced. This
        // gives "present but unreadable" instead of "absent".
        if (c.jeton == Jeton::illisible) magasin.forceCopier = {StatutTrousseau::indisponible, -1, false};
        if (c.prenom) preferences.valeurs["prenom"] = *c.prenom;

        Lignes evenements;
        std::vector<std::pair<std::string, std::string>> alertes;
        std::optional<DemandeLancement> demande;
        int lecturesAlt = 0;
        // The services are given by position, so the order of these callbacks must follow the
        // fields of ServicesLancer. The four nulls at the end are optional services, and lancer
        // has to work without them: here it reads the token from the trousseau itself.
        ServicesLancer services{fm,
                                trousseau,
                                preferences,
                                [&] {
                                    ++lecturesAlt;
                                    return c.alt;
                                },
                                [&](const std::string& titre, const std::string& texte) {
                                    evenements.push_back("alerte");
                                    alertes.emplace_back(titre, texte);
                                },
                                [&](DemandeLancement d) {
                                    evenements.push_back("carte");
                                    demande = d;
                                },
                                [&](int statut) {
                                    // The fake keeps openings in its own list, so they are noted
                                    // when the final status arrives. "ouverture" ahead of "statut
                                    // 0" therefore shows that the opening was requested before the
                                    // launch reported its end.
                                    if (!fm.ouvertures.empty()) evenements.push_back("ouverture");
                                    evenements.push_back("statut " + std::to_string(statut));
                                },
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr};
        lancer(services);

        EXPECT_EQ(evenements, c.evenements);
        EXPECT_EQ(journal.messages(), c.journal);
        if (!c.installe) {
            EXPECT_EQ(alertes, (std::vector<std::pair<std::string, std::string>>{
                                   {"FileMaker Pro est introuvable",
                                    "Ormiane a besoin de FileMaker Pro, qui n'est pas installé sur ce poste."}}));
            // Without FileMaker the Alt key must not even be read, including in the row where it
            // is held.
            EXPECT_EQ(lecturesAlt, 0);
        }
        // L'ouverture simple : la copie la plus récente, et rien d'autre.
        if (c.evenements == simple)
            EXPECT_EQ(fm.ouvertures, (std::vector<std::pair<std::string, std::string>>{{recente, adresseOrmiane()}}));
        else EXPECT_TRUE(fm.ouvertures.empty());
        // Looks straight into the fake store instead of going through the trousseau, so this check
        // adds no keychain access to the bounds compared below.
        const auto* ticket = magasin.trouver("ticket");
        EXPECT_EQ(ticket ? std::optional(ticket->donnees) : std::nullopt,
                  c.ticket ? std::optional(*c.ticket + " 1800000000") : std::nullopt);
        // ASSERT, not EXPECT: the block below dereferences c.parCode whenever a request exists,
        // which is valid only if both are present together. A failure here leaves the whole test,
        // so the remaining rows do not run.
        ASSERT_EQ(demande.has_value(), c.parCode.has_value());
        if (demande) {
            EXPECT_EQ(demande->filemaker, recente);
            EXPECT_EQ(demande->parCode, *c.parCode);
            // The first name travels from the preferences to the card unchanged, and stays empty
            // when none was stored.
            EXPECT_EQ(demande->prenom, c.prenom);
            EXPECT_FALSE(demande->duree);
        }
        // Ticket posé ou jeton lu sous une séance : le lancement ne reste jamais pendu au trousseau.
        const bool trousseauTouche = c.ticket || c.parCode;
        // One bound of tempsVerbe is expected when a ticket is written or the token is read, and
        // none otherwise. "Alt tenue" gives one through its ticket, "jeton : carte d'empreinte"
        // one through its read, while "en marche et prêt" must leave the keychain alone.
        EXPECT_EQ(magasin.bornes, trousseauTouche ? std::vector<double>{Trousseau::tempsVerbe} : std::vector<double>{});
        // Whatever the row, lancer itself neither starts FileMaker hidden nor quits it.
        EXPECT_TRUE(fm.demarragesCaches.empty());
        EXPECT_TRUE(fm.quittees.empty());
    }
}

}  // namespace

namespace {
// La lecture du jeton en fond : démarrée après la vérification de FileMaker en marche, avant
// la touche Alt ; attendue avant la carte, et avant le ticket "refus" (le trousseau libre). La
// carte se prépare entre la touche Alt relâchée et cette attente, jamais quand Alt est tenue.
TEST(Lancer, JetonLuPendantQueLaCarteSePrepare)
{
    struct Cas {
        const char* nom;
        bool installe;
        bool enMarche;
        bool alt;
        // What the background read returns: the token if there is one, then a flag saying that it
        // could not be read. An empty token with the flag set must give the fingerprint card, and
        // only an empty token without it leads to enrolment.
        Trousseau::Lecture lu;
        std::vector<std::string> evenements;
        std::optional<bool> parCode;
    };
    // The event lists carry the order under test. In the first two rows "jeton" is missing, so the
    // read must not start when FileMaker is absent or already running. With Alt held, "attente"
    // still appears although no card follows, and "preparer" does not.
    const Cas cas[] = {
        {"sans FileMaker", false, false, false, {}, {"alerte"}, std::nullopt},
        {"FileMaker en marche", true, true, false, {}, {"ouverture"}, std::nullopt},
        {"jeton", true, false, false, {std::string(64, 'b'), false}, {"jeton", "alt", "preparer", "attente", "carte"}, false},
        {"sans jeton", true, false, false, {std::nullopt, false}, {"jeton", "alt", "preparer", "attente", "carte"}, true},
        {"trousseau muet", true, false, false, {std::nullopt, true}, {"jeton", "alt", "preparer", "attente", "carte"}, false},
        {"Alt tenue", true, false, true, {}, {"jeton", "alt", "attente", "ticket refus", "ouverture"},
         std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Poste poste;
        auto& [fm, magasin, hasard, trousseau, preferences, journal] = poste;
        if (c.installe) fm.installees = {{recente, "21.1"}};
        if (c.enMarche) fm.enMarche = {{7, true}};
        std::vector<std::string> evenements;
        std::optional<DemandeLancement> demande;
        ServicesLancer services{fm,
                                trousseau,
                                preferences,
                                [&] {
                                    evenements.push_back("alt");
                                    return c.alt;
                                },
                                [&](const std::string&, const std::string&) { evenements.push_back("alerte"); },
                                [&](DemandeLancement d) {
                                    evenements.push_back("carte");
                                    demande = d;
                                },
                                [&](int) {
                                    // Ticket and opening are both looked up when the status
                                    // arrives, so their relative order in the list comes from
                                    // these lines and not from the launch. Five characters are
                                    // enough to cut "refus 1800000000" down to "refus".
                                    if (magasin.trouver("ticket"))
                                        evenements.push_back("ticket " + magasin.trouver("ticket")->donnees.substr(0, 5));
                                    if (!fm.ouvertures.empty()) evenements.push_back("ouverture");
                                },
                                [&] {
                                    evenements.push_back("jeton");
                                    // The read has two stages: calling the service starts it and
                                    // notes "jeton", calling the returned function waits for the
                                    // result and notes "attente". Everything runs on the test's
                                    // own thread, so the order is the same on each run.
                                    return std::function<Trousseau::Lecture()>([&] {
                                        evenements.push_back("attente");
                                        return c.lu;
                                    });
                                },
                                nullptr,
                                nullptr,
                                [&] { evenements.push_back("preparer"); }};
        lancer(services);
        EXPECT_EQ(evenements, c.evenements);
        ASSERT_EQ(demande.has_value(), c.parCode.has_value());
        if (demande) {
            EXPECT_EQ(demande->parCode, *c.parCode);
        }
        const auto ops = magasin.operations();
        // The store stays empty of tokens in this test, and a direct read would show up as
        // "copier". Zero such operations proves that the result came from the background read
        // alone.
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "copier"), 0) << "le jeton n'est lu que par la lecture en fond";
    }
}
}  // namespace

namespace {
// PlaceFactice : la place de la session, libre ou tenue par un autre lancement.
struct PlaceFactice final : PlaceLancement {
    // The answer is set by the test and does not change once the place is taken; prises counts the
    // requests, so that the test can require exactly one.
    bool libre = true;
    int prises = 0;
    bool prendre() override
    {
        ++prises;
        return libre;
    }
};

// Un autre lancement en cours : sa carte ramenée devant, statut 0, rien d'autre (pas même
// l'ouverture simple du FileMaker caché qu'il a démarré). Libre : le lancement suit son cours.
TEST(Lancer, UnSeulLancementParSession)
{
    for (const bool libre : {false, true}) {
        SCOPED_TRACE(libre ? "place libre" : "place tenue");
        Poste poste;
        auto& [fm, magasin, hasard, trousseau, preferences, journal] = poste;
        fm.installees = {{recente, "21.1"}};
        // Both rows meet the same FileMaker, still starting, and the same stored token. Only the
        // place differs, so a launch that checked FileMaker before the place would open it in the
        // "place tenue" row and fail.
        fm.enMarche = {{7, false}};
        magasin.ranger("jeton-appareil", jetonValable);
        PlaceFactice place;
        place.libre = libre;
        Lignes evenements;
        ServicesLancer services{fm,
                                trousseau,
                                preferences,
                                [&] {
                                    evenements.push_back("alt");
                                    return false;
                                },
                                [&](const std::string&, const std::string&) { evenements.push_back("alerte"); },
                                [&](DemandeLancement) { evenements.push_back("carte"); },
                                [&](int statut) {
                                    if (!fm.ouvertures.empty()) evenements.push_back("ouverture");
                                    evenements.push_back("statut " + std::to_string(statut));
                                },
                                nullptr,
                                &place,
                                [&] { evenements.push_back("ramener"); },
                                nullptr};
        lancer(services);
        EXPECT_EQ(place.prises, 1);
        if (libre) {
            // No "alt" here: the running FileMaker settles the matter before the key is read.
            EXPECT_EQ(evenements, (Lignes{"ouverture", "statut 0"}));
            EXPECT_EQ(journal.messages(), Lignes{"FileMaker déjà lancé : ouverture simple"});
        } else {
            EXPECT_EQ(evenements, (Lignes{"ramener", "statut 0"}));
            EXPECT_EQ(journal.messages(), Lignes{"lancement déjà en cours : carte ramenée au premier plan"});
            EXPECT_TRUE(fm.ouvertures.empty());
            // The token was put in the store during setup, so this check relies on ranger not
            // being listed among the operations.
            EXPECT_TRUE(magasin.operations().empty()) << "ni jeton lu ni ticket";
        }
        EXPECT_TRUE(fm.quittees.empty());
        EXPECT_TRUE(fm.demarragesCaches.empty());
    }
}
}  // namespace
