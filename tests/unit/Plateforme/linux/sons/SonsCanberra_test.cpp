/*
 * Checks the choice of sound, with its fallbacks, and that sounds launched in succession overlap
 * instead of cutting each other off. Most checks use ALSA's null output; the overlap test sends
 * the audio into a named pipe that it controls, which keeps sounds unfinished for as long as it
 * wishes. Numbers given by the object identify each launch, since two refusals carry the same
 * name.
 */
#include "Plateforme/linux/sons/SonsCanberra.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Un HOME jetable (libcanberra y écrit un cache) et la sortie son muette d'ALSA.
class Sons : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static char modele[] = "/tmp/pavoix-sons-XXXXXX";
        // mkdtemp has already consumed the X if the suite is set up again in the same process, as
        // with repeated runs, and would then fail; the directory is reused instead.
        if (dossier.empty() && !::mkdtemp(modele)) std::abort();
        dossier = modele;
        setenv("HOME", modele, 1);
        setenv("XDG_CACHE_HOME", modele, 1);
    }
    void SetUp() override { setenv("CANBERRA_DEVICE", "null", 1); }
    void TearDown() override { setenv("CANBERRA_DEVICE", "null", 1); }
    // Shared with the tests, which create their own files in it.
    static inline std::string dossier;
};

const std::string theme = "/usr/share/sounds/freedesktop/stereo/";

TEST_F(Sons, FichierDuThemeSinonEvenementSinonRien)
{
    if (::access((theme + "complete.oga").c_str(), R_OK) != 0) GTEST_SKIP() << "thème freedesktop absent";
    struct Cas {
        const char* nom;
        SonsCanberra::Catalogue catalogue;
        bool reussite;
        std::optional<std::string> attendu;
    };
    SonsCanberra::Catalogue sansDossier;
    // With the directory missing but the default names kept, the choice falls back to the event of
    // the theme.
    sansDossier.dossier = "/nulle/part/";
    SonsCanberra::Catalogue rien;
    rien.dossier = "/nulle/part/";
    // An unknown file and an unknown event, so that both steps fail and nothing is current.
    rien.reussite = {"absent.oga", "pavoix-evenement-inconnu"};
    rien.refus = rien.reussite;
    const Cas cas[] = {
        {"réussite, fichier", {}, true, theme + "complete.oga"},
        {"refus, fichier", {}, false, theme + "dialog-error.oga"},
        {"réussite, dossier absent", sansDossier, true, "complete"},
        {"refus, dossier absent", sansDossier, false, "dialog-error"},
        {"ni fichier ni évènement", rien, true, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SonsCanberra sons(c.catalogue);
        if (c.reussite) sons.reussite();
        else sons.refus();
        EXPECT_EQ(sons.enCours(), c.attendu);
    }
}

// La sortie ALSA écrit dans un tube que le test ne vide pas encore : chaque son reste en
// lecture, bloqué, le temps de voir si le suivant le coupe.
TEST_F(Sons, DeuxRefusDeSuiteSeLancentTousLesDeux)
{
    if (::access((theme + "dialog-error.oga").c_str(), R_OK) != 0) GTEST_SKIP() << "thème freedesktop absent";
    std::signal(SIGPIPE, SIG_IGN);  // un son encore bloqué quand le tube se ferme ne tue pas le test
    const std::string tube = dossier + "/sortie-son";
    ::unlink(tube.c_str());
    ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0);
    // The reader opens first: without O_NONBLOCK it would wait for a writer, and with no reader
    // the sound output would block in its own open.
    const int sortie = ::open(tube.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(sortie, 0);
    ::fcntl(sortie, F_SETPIPE_SZ, 4096);  // bien moins qu'un son décodé
    // ALSA's file plugin copies the raw samples to this path. The variable is set before the
    // object is created, so its sounds go there.
    setenv("CANBERRA_DEVICE", ("file:FILE=" + tube + ",FORMAT=raw").c_str(), 1);

    SonsCanberra sons;
    sons.refus();
    EXPECT_EQ(sons.enCours(), theme + "dialog-error.oga");
    // Taken at once, because the next launch replaces the current number; 0 would mean that
    // nothing was launched.
    const auto premier = sons.numeroEnCours();
    sons.refus();
    EXPECT_EQ(sons.enCours(), theme + "dialog-error.oga");
    const auto second = sons.numeroEnCours();
    EXPECT_NE(premier, 0u);
    EXPECT_NE(second, premier);
    // The name alone could not show this: it is the same for both refusals, whether or not the
    // first survived.
    EXPECT_TRUE(sons.joue(premier)) << "le second refus a coupé le premier";
    EXPECT_TRUE(sons.joue(second));
    sons.reussite();
    EXPECT_EQ(sons.enCours(), theme + "complete.oga");
    const auto troisieme = sons.numeroEnCours();
    EXPECT_TRUE(sons.joue(premier));
    EXPECT_TRUE(sons.joue(second));
    // Three sounds of two kinds are now pending together, so a success does not cut refusals
    // either.
    EXPECT_TRUE(sons.joue(troisieme));

    // Le tube vidé, chaque son va au bout.
    char tampon[65536];
    // Bounds the draining, so a sound that never ends fails the check below instead of hanging the
    // test.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((sons.joue(premier) || sons.joue(second) || sons.joue(troisieme))
           && std::chrono::steady_clock::now() < limite) {
        // Stops on an empty pipe (-1, non-blocking) as well as on a pipe without a writer (0).
        while (::read(sortie, tampon, sizeof tampon) > 0) {}
        // Leaves the players time to refill the small pipe before the next pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(sons.joue(premier) || sons.joue(second) || sons.joue(troisieme));
    ::close(sortie);
    ::unlink(tube.c_str());
}

TEST_F(Sons, SansPeripheriqueRienNeJoueEtRienNeBloque)
{
    setenv("CANBERRA_DEVICE", "pavoix-peripherique-absent", 1);
    SonsCanberra sons;
    const auto debut = std::chrono::steady_clock::now();
    sons.reussite();
    // Two launches in a row, so a wait on the missing device would count twice in the measured
    // time.
    sons.refus();
    const auto duree = std::chrono::steady_clock::now() - debut;
    EXPECT_EQ(sons.enCours(), std::nullopt);
    EXPECT_LT(duree, std::chrono::seconds(2));
}

}  // namespace
