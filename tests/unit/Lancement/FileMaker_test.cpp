/*
 * Checks the choice, hidden start, opening, activation and quitting of FileMaker on an
 * ApplicationFactice, a double that the tests fill with installed or running copies and whose
 * recorded calls are read back afterwards. Where a test loops over cases, every turn builds a
 * fresh double, so counts never carry over. Log output is checked by capturing standard error
 * around the call and passing the text to messages(), which keeps the journal lines and drops the
 * rest.
 */
#include "Lancement/FileMaker.h"

#include "fakes/ApplicationFactice.h"

#include <gtest/gtest.h>

#include <regex>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
// Les messages du journal capturé, sans leur préfixe.
std::vector<std::string> messages(const std::string& erreur)
{
    // The prefix has one decimal: "[Pavoix +0.4 s] FileMaker démarré caché" yields "FileMaker
    // démarré caché". A line of another form is dropped, so an empty result means no journal line,
    // not an empty capture.
    static const std::regex ligne(R"(\[Pavoix \+\d+\.\d s\] (.*))");
    std::vector<std::string> liste;
    size_t debut = 0;
    while (debut < erreur.size()) {
        const size_t fin = erreur.find('\n', debut);
        // The line needs a name of its own: the match below holds iterators into it, not a copy.
        // When the last line has no newline, fin is npos and substr stops at the end of the text.
        const std::string l = erreur.substr(debut, fin - debut);
        std::smatch m;
        if (std::regex_match(l, m, ligne)) liste.push_back(m[1]);
        // Without this exit, npos + 1 would wrap to 0 and the scan would start again from the top.
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    return liste;
}
}  // namespace

TEST(FileMaker, ChoixDeLaCopieLaPlusRecente)
{
    struct Cas {
        std::vector<std::optional<std::string>> versions;  // dans l'ordre du système
        std::optional<size_t> choisie;
    };
    // Numbers count as numbers, so 19.10 beats 19.9 because 10 > 9. One more component wins even
    // when it is zero: "20.0" beats "20", and "20.0.0" beats "20.0".
    const Cas cas[] = {
        {{"19.6.1", "20.0", "9.0"}, 1},
        {{"20.0", "20.0"}, 0},                 // égalité : la première reste
        {{std::nullopt, "12.0"}, 1},           // sans version : "0"
        {{"12.0", std::nullopt}, 0},
        {{std::nullopt, std::nullopt}, 0},
        {{"0", std::nullopt}, 0},              // "0" et l'absence sont égaux
        {{"9.1", "19.0"}, 1},                  // pas l'ordre des caractères
        {{"19.10", "19.9"}, 0},
        {{"20", "20.0"}, 1},
        {{"20.0", "20.0.0", "20.0.0"}, 1},
        {{"18.0", "19.0", "17.0", "19.0"}, 1},
        {{"abc", "1"}, 0},                     // 'a' après '1'
        {{"21"}, 0},
        {{}, std::nullopt},                    // aucune copie
    };
    for (const auto& c : cas) {
        ApplicationFactice fm;
        for (size_t i = 0; i < c.versions.size(); ++i)
            fm.installees.push_back({"/copie/" + std::to_string(i), c.versions[i]});
        const auto choisie = choisirFileMaker(fm);
        std::string trace;
        for (const auto& v : c.versions) trace += (v ? *v : "(aucune)") + " ";
        if (c.choisie) EXPECT_EQ(choisie, "/copie/" + std::to_string(*c.choisie)) << trace;
        else EXPECT_EQ(choisie, std::nullopt) << trace;
    }
}

TEST(FileMaker, LesVersionsSontReluesAChaqueComparaison)
{
    ApplicationFactice fm;
    fm.installees = {{"/a", "1"}, {"/b", "1"}, {"/c", "1"}};
    EXPECT_EQ(choisirFileMaker(fm), "/a");
    // Three copies need two comparisons. /a stays the best on ties, so it is read in both, while
    // /b and /c are read once each.
    EXPECT_EQ(fm.lecturesVersion["/a"], 2);
    EXPECT_EQ(fm.lecturesVersion["/b"], 1);
    EXPECT_EQ(fm.lecturesVersion["/c"], 1);
}

TEST(FileMaker, EnMarcheEtPret)
{
    struct Cas {
        std::vector<ApplicationFactice::EnMarche> enMarche;
        bool pret;
    };
    const Cas cas[] = {
        {{}, false},
        {{{10, false}}, false},               // en marche, démarre encore
        {{{10, true}}, true},
        {{{10, false}, {11, true}}, true},
        {{{10, false}, {11, false}}, false},
    };
    for (const auto& c : cas) {
        ApplicationFactice fm;
        fm.enMarche = c.enMarche;
        EXPECT_EQ(fileMakerLance(fm).size(), c.enMarche.size());
        EXPECT_EQ(fileMakerPret(fm), c.pret) << c.enMarche.size();
    }
    ApplicationFactice fm;
    // The numbers go down, so a sorted list would fail: the result keeps the order in which the
    // system gives the copies.
    fm.enMarche = {{30, true}, {12, false}};
    EXPECT_EQ(fileMakerLance(fm), (std::vector<ApplicationExterne::Lancee>{{30}, {12}}));
}

TEST(FileMaker, Prelancer)
{
    struct Cas {
        bool prelance;
        std::optional<std::string> copie;
        bool echec;
        bool demarre;
    };
    const Cas cas[] = {
        {true, "/fm", false, true},
        {true, "/fm", true, true},  // échec du démarrage : la ligne est écrite quand même
        {false, "/fm", false, false},
        {true, std::nullopt, false, false},
        {false, std::nullopt, false, false},
    };
    for (const auto& c : cas) {
        ApplicationFactice fm;
        fm.demarrageEchoue = c.echec;
        CaptureStderr();
        prelancer(fm, c.prelance, c.copie);
        const auto journal = messages(GetCapturedStderr());
        if (c.demarre) {
            EXPECT_EQ(fm.demarragesCaches, std::vector<std::string>{"/fm"});
            EXPECT_EQ(journal, std::vector<std::string>{"FileMaker démarré caché"});
        } else {
            EXPECT_TRUE(fm.demarragesCaches.empty());
            EXPECT_TRUE(journal.empty());
        }
        EXPECT_TRUE(fm.ouvertures.empty());
    }
}

TEST(FileMaker, OuvrirOrmianeRemetLAdresseUneFois)
{
    for (const bool echec : {false, true}) {
        ApplicationFactice fm;
        fm.demarrageEchoue = echec;
        CaptureStderr();
        ouvrirOrmiane(fm, "/fm/b");
        EXPECT_TRUE(messages(GetCapturedStderr()).empty());  // pas de ligne, même en échec
        ASSERT_EQ(fm.ouvertures.size(), 1u);
        EXPECT_EQ(fm.ouvertures[0].first, "/fm/b");
        EXPECT_EQ(fm.ouvertures[0].second, adresseOrmiane());
        EXPECT_TRUE(fm.demarragesCaches.empty());
    }
}

TEST(FileMaker, AdresseDeLaSolution)
{
    // regex_match must cover the whole address: the colon and brackets admit a port or an IPv6
    // host, and nothing may follow the solution's name.
    static const std::regex forme(R"(fmp://[A-Za-z0-9.:\[\]-]+/Ormiane)");
    EXPECT_TRUE(std::regex_match(adresseOrmiane(), forme)) << adresseOrmiane();
}

TEST(FileMaker, QuitterChaqueCopieEnMarche)
{
    ApplicationFactice fm;
    quitterFileMaker(fm);
    EXPECT_TRUE(fm.quittees.empty());
    // Copy 7 is still starting and is asked to quit like the others, in the order of the list.
    fm.enMarche = {{40, true}, {7, false}, {12, true}};
    quitterFileMaker(fm);
    EXPECT_EQ(fm.quittees, (std::vector<int>{40, 7, 12}));
    EXPECT_EQ(fm.activations, 0);
}

TEST(FileMaker, ActiverSeulementEnMarche)
{
    ApplicationFactice fm;
    activerFileMaker(fm);
    EXPECT_EQ(fm.activations, 0);
    fm.enMarche = {{40, false}};  // même en train de démarrer
    activerFileMaker(fm);
    // The counter runs through both calls: 1 here means the first call, with nothing running,
    // added nothing.
    EXPECT_EQ(fm.activations, 1);
    EXPECT_TRUE(fm.quittees.empty());
}
