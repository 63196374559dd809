/*
 * Drives MiseAJour through a fake update framework and checks what it logs and which outcome it
 * hands to surFin. verifier looks for the feed key, then creates and starts the controller; after
 * that the tests play the framework by calling cadre.delegue themselves. Some events are logged
 * without ending the cycle, so log lines and outcomes are compared separately.
 */
#include "MiseAJour/MiseAJour.h"

#include "fakes/CadreMiseAJourFaux.h"
#include "fakes/InfoPaquetMemoire.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

namespace {

// Les messages du journal écrits pendant `action`, sans leur préfixe.
std::vector<std::string> journal(const std::function<void()>& action)
{
    // GoogleTest allows one stderr capture at a time, so action must not start its own.
    testing::internal::CaptureStderr();
    action();
    std::istringstream lignes(testing::internal::GetCapturedStderr());
    const std::regex forme(R"(^\[Pavoix \+\d+\.\d s\] (.*)$)");
    std::vector<std::string> messages;
    for (std::string ligne; std::getline(lignes, ligne);) {
        std::smatch m;
        // The prefix holds an elapsed time that varies between runs, as in [Pavoix +0.3 s], so it
        // is matched and then dropped. A line of another form fails the test without stopping the
        // loop and is kept as an empty message.
        EXPECT_TRUE(std::regex_match(ligne, m, forme)) << ligne;
        messages.push_back(m[1]);
    }
    return messages;
}

// maj is built from cadre and info, so both must be declared before it.
struct Monde {
    CadreMiseAJourFaux cadre;
    InfoPaquetMemoire info;
    MiseAJour maj{cadre, info};
    std::vector<std::string> issues;

    Monde()
    {
        // Set once maj already exists, so the tests rely on verifier reading the values when it
        // runs. The invalid top-level domain is reserved and does not resolve.
        info.valeurs = InfoPaquet::Dictionnaire{{"CFBundleShortVersionString", "1.0.0"},
                                                 {"CFBundleVersion", "1"},
                                                 {"AdresseFlux", "https://exemple.invalid/flux.xml"}};
        maj.surFin = [this](const std::string& issue) { issues.push_back(issue); };
    }
};

using Lignes = std::vector<std::string>;

TEST(MiseAJour, Version)
{
    struct Cas {
        std::optional<InfoPaquet::Dictionnaire> valeurs;
        const char* attendu;
    };
    // Each half falls back to a question mark on its own, and a missing dictionary reads like an
    // empty one.
    const Cas cas[] = {
        {std::nullopt, "? (?)"},
        {InfoPaquet::Dictionnaire{}, "? (?)"},
        {InfoPaquet::Dictionnaire{{"CFBundleShortVersionString", "1.2.3"}, {"CFBundleVersion", "45"}}, "1.2.3 (45)"},
        {InfoPaquet::Dictionnaire{{"CFBundleShortVersionString", "1.2.3"}}, "1.2.3 (?)"},
        {InfoPaquet::Dictionnaire{{"CFBundleVersion", "7"}}, "? (7)"},
    };
    for (const auto& c : cas) {
        InfoPaquetMemoire info;
        info.valeurs = c.valeurs;
        EXPECT_EQ(MiseAJour::version(info), c.attendu);
    }
}

TEST(MiseAJour, SansAdresseDeFluxLeCadreNeDemarrePas)
{
    const std::optional<InfoPaquet::Dictionnaire> sansFlux[] = {
        std::nullopt, InfoPaquet::Dictionnaire{{"CFBundleVersion", "1"}}};
    // No dictionary and a dictionary without the key must end alike: the outcome comes during
    // verifier, before a controller is created.
    for (const auto& valeurs : sansFlux) {
        Monde m;
        m.info.valeurs = valeurs;
        EXPECT_EQ(journal([&] { m.maj.verifier(); }), Lignes{"mise à jour : pas d'adresse de flux, rien à vérifier"});
        EXPECT_EQ(m.issues, Lignes{"erreur flux-absent"});
        EXPECT_EQ(m.cadre.controleursCrees, 0);
        EXPECT_EQ(m.maj.controleur(), nullptr);
    }
}

TEST(MiseAJour, AdresseDeFluxVideDemarreLeCadre)
{
    // Seule la présence de la clé est vérifiée ici ; c'est le cadre qui refuse l'adresse.
    Monde m;
    m.info.valeurs = InfoPaquet::Dictionnaire{{"CFBundleShortVersionString", "1.0.0"}, {"CFBundleVersion", "1"},
                                              {"AdresseFlux", ""}};
    // The fake fails to start for this reason. The reason goes to the log, while the outcome stays
    // the fixed word demarrage.
    m.cadre.echecDemarrage = "pas d'adresse de flux";
    EXPECT_EQ(journal([&] { m.maj.verifier(); }), Lignes{"mise à jour : cadre-faux n'a pas démarré (pas d'adresse de flux)"});
    EXPECT_EQ(m.issues, Lignes{"erreur demarrage"});
    EXPECT_EQ(m.cadre.controleursCrees, 1);
    EXPECT_EQ(m.cadre.demarrages, 1);
}

TEST(MiseAJour, DemarrageEchoue)
{
    Monde m;
    m.cadre.echecDemarrage = "module libpavoix-maj.so introuvable";
    EXPECT_EQ(journal([&] { m.maj.verifier(); }),
              Lignes{"mise à jour : cadre-faux n'a pas démarré (module libpavoix-maj.so introuvable)"});
    EXPECT_EQ(m.issues, Lignes{"erreur demarrage"});
    EXPECT_EQ(m.cadre.verifications, 0);
    // Le contrôleur est gardé : un second appel ne fait rien.
    EXPECT_EQ(journal([&] { m.maj.verifier(); }), Lignes{});
    EXPECT_EQ(m.cadre.demarrages, 1);
    EXPECT_EQ(m.issues.size(), 1u);
}

TEST(MiseAJour, VerifierDeuxFoisDemarreUneFois)
{
    Monde m;
    EXPECT_EQ(journal([&] { m.maj.verifier(); }), Lignes{"mise à jour : vérification (version 1.0.0 (1))"});
    EXPECT_EQ(journal([&] { m.maj.verifier(); }), Lignes{});
    EXPECT_EQ(m.cadre.controleursCrees, 1);
    EXPECT_EQ(m.cadre.demarrages, 1);
    EXPECT_EQ(m.cadre.verifications, 1);
    EXPECT_NE(m.maj.controleur(), nullptr);
    // The check is still under way: after a successful start, the outcome comes from a later
    // delegate call.
    EXPECT_TRUE(m.issues.empty());
}

TEST(MiseAJour, RappelsDuCadre)
{
    const ElementMiseAJour element{"1.1.0", "2"};
    struct Cas {
        const char* nom;
        std::function<void(DelegueMiseAJour&)> rappel;
        Lignes lignes;
        Lignes issues;
    };
    // A version found or a failed download is only a step, logged without an outcome. Code 1001
    // from domaine.faux repeats what aucuneTrouvee already reported and is dropped, but the same
    // code from another domain is an error, so domain and code must both be compared.
    const Cas cas[] = {
        {"trouvée", [&](DelegueMiseAJour& d) { d.valideTrouvee(element); },
         {"mise à jour : version 1.1.0 (2) trouvée, téléchargement"}, {}},
        {"aucune", [](DelegueMiseAJour& d) { d.aucuneTrouvee({"domaine.faux", 1001, "aucune"}); },
         {"mise à jour : aucune, ce programme est le plus récent"}, {"a-jour"}},
        {"prête",
         [&](DelegueMiseAJour& d) {
             // The log announces an installation at quit, so the delegate must return false and
             // leave the callback uncalled.
             bool appelee = false;
             EXPECT_FALSE(d.installeraEnQuittant(element, [&] { appelee = true; }));
             EXPECT_FALSE(appelee);
         },
         {"mise à jour : version 1.1.0 (2) prête, installée quand le lanceur quittera"}, {"prete 1.1.0 (2)"}},
        {"téléchargement échoué",
         [&](DelegueMiseAJour& d) { d.telechargementEchoue(element, {"domaine.faux", 3002, "archive tronquée"}); },
         {"mise à jour : téléchargement échoué (archive tronquée)"}, {}},
        {"abandon sans mise à jour, ignoré",
         [](DelegueMiseAJour& d) { d.cycleAbandonne({"domaine.faux", 1001, "aucune mise à jour"}); }, {}, {}},
        {"1001 d'un autre domaine",
         [](DelegueMiseAJour& d) { d.cycleAbandonne({"autre.domaine", 1001, "autre chose"}); },
         {"mise à jour : abandonnée (autre chose)"}, {"erreur autre chose"}},
        {"abandon du domaine",
         [](DelegueMiseAJour& d) { d.cycleAbandonne({"domaine.faux", 3003, "signature invalide"}); },
         {"mise à jour : abandonnée (signature invalide)"}, {"erreur signature invalide"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // verifier must run first, since it gives the fake its delegate. Its own log line is
        // discarded, leaving only those of the callback to compare.
        Monde m;
        (void)journal([&] { m.maj.verifier(); });
        ASSERT_NE(m.cadre.delegue, nullptr);
        EXPECT_EQ(journal([&] { c.rappel(*m.cadre.delegue); }), c.lignes);
        EXPECT_EQ(m.issues, c.issues);

        // Sans surFin : les mêmes lignes, rien d'autre.
        Monde seul;
        // A callback that has an outcome to give must also cope with nobody being there to receive
        // it.
        seul.maj.surFin = nullptr;
        (void)journal([&] { seul.maj.verifier(); });
        EXPECT_EQ(journal([&] { c.rappel(*seul.cadre.delegue); }), c.lignes);
    }
}

}  // namespace
