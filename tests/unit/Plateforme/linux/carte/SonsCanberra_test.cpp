/*
 * Checks which sound is chosen for success and for refusal: the theme's file, failing that a named
 * event, failing that nothing. Playback goes to ALSA's null output, and the tests look at what the
 * object says it is playing, not at audio. Those that need the freedesktop theme are skipped when
 * its files cannot be read.
 */
#include "Plateforme/linux/carte/SonsCanberra.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Un HOME jetable (libcanberra y écrit un cache) et la sortie son muette d'ALSA.
class Sons : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static char dossier[] = "/tmp/pavoix-sons-XXXXXX";
        // Stops everything, because going on would let the cache be written in the real HOME.
        if (!::mkdtemp(dossier)) std::abort();
        setenv("HOME", dossier, 1);
        setenv("XDG_CACHE_HOME", dossier, 1);
    }
    void SetUp() override { setenv("CANBERRA_DEVICE", "null", 1); }
    // Restores the silent output after a test that picked another device.
    void TearDown() override { setenv("CANBERRA_DEVICE", "null", 1); }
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
    // Just the directory changes; the default names stay, which is why the event "complete" is
    // expected.
    sansDossier.dossier = "/nulle/part/";
    SonsCanberra::Catalogue rien;
    rien.dossier = "/nulle/part/";
    // File name first, then event name: neither exists, so both attempts fail.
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

TEST_F(Sons, DeuxRefusDeSuiteSeLancentTousLesDeux)
{
    // Guards on the refusal sound, though the end of the test also expects complete.oga from the
    // same theme.
    if (::access((theme + "dialog-error.oga").c_str(), R_OK) != 0) GTEST_SKIP() << "thème freedesktop absent";
    SonsCanberra sons;
    sons.refus();
    EXPECT_EQ(sons.enCours(), theme + "dialog-error.oga");
    sons.refus();
    EXPECT_EQ(sons.enCours(), theme + "dialog-error.oga");
    sons.reussite();
    EXPECT_EQ(sons.enCours(), theme + "complete.oga");
}

TEST_F(Sons, SansPeripheriqueRienNeJoueEtRienNeBloque)
{
    setenv("CANBERRA_DEVICE", "pavoix-peripherique-absent", 1);
    SonsCanberra sons;
    // Steady clock, so that a change of system time cannot distort the measure.
    const auto debut = std::chrono::steady_clock::now();
    sons.reussite();
    sons.refus();
    const auto duree = std::chrono::steady_clock::now() - debut;
    // A failed launch must leave no sound marked as current.
    EXPECT_EQ(sons.enCours(), std::nullopt);
    EXPECT_LT(duree, std::chrono::seconds(2));
}

}  // namespace
