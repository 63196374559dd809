// La place du lancement : une seule tenue à la fois, rendue par la mort du processus qui la
// tient (quelle qu'elle soit), jamais gardée par ses fils.
#include "Plateforme/linux/PlaceFichier.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this variable undeclared in its headers, so the file declares it itself in order to
// hand its environment to posix_spawnp.
extern char** environ;

namespace {

// Gives every test a directory of its own, so a place held elsewhere on the machine, or by a test
// running in parallel, cannot change the outcome.
class PlaceFichierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer
        // to a literal.
        char modele[] = "/tmp/pavoix-place-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier = modele;
        // Built from the class's own file name, so that the default path can be compared with it
        // once XDG_RUNTIME_DIR points at this directory.
        chemin = dossier + "/" + PlaceFichier::nomFichier;
    }
    void TearDown() override
    {
        (void)::unlink(chemin.c_str());
        (void)::rmdir(dossier.c_str());
    }

    // Un fils qui prend la place, le dit par un tube, puis attend d'être tué (ou finit seul
    // quand `finir`). Rend son pid.
    pid_t filsQuiTient(bool finir)
    {
        int tube[2];
        if (::pipe(tube) != 0) return -1;
        // The child inherits a copy of the fixture, so it competes for the same path as the
        // parent.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(tube[0]);
            PlaceFichier place(chemin);
            const char reponse = place.prendre() ? '1' : '0';
            (void)!::write(tube[1], &reponse, 1);
            // _exit runs no destructor: what frees the place is the end of the process, not the
            // destruction of `place`.
            if (finir) ::_exit(0);
            for (;;) ::pause();
        }
        ::close(tube[1]);
        // Stays 0 if the child dies before answering, since the read then sees end of file; the
        // check below fails instead of the test hanging.
        char lu = 0;
        (void)!::read(tube[0], &lu, 1);
        ::close(tube[0]);
        EXPECT_EQ(lu, '1');
        return pid;
    }

    std::string dossier;
    std::string chemin;
};

TEST_F(PlaceFichierTest, UneSeulePlace)
{
    auto premiere = std::make_unique<PlaceFichier>(chemin);
    // Two objects in one process exclude each other too, so the exclusion does not depend on the
    // holder being another process.
    PlaceFichier seconde(chemin);
    EXPECT_TRUE(premiere->prendre());
    EXPECT_TRUE(premiere->prendre()) << "déjà à nous";
    EXPECT_FALSE(seconde.prendre());
    premiere.reset();
    EXPECT_TRUE(seconde.prendre());
}

TEST_F(PlaceFichierTest, RendueParLaMortDuProcessus)
{
    for (const bool tue : {false, true}) {
        SCOPED_TRACE(tue ? "tué" : "fini");
        const pid_t fils = filsQuiTient(!tue);
        ASSERT_GT(fils, 0);
        if (tue) {
            // Tried while the child sits in pause(), hence surely alive. In the "fini" case the
            // child may already be gone, so nothing is checked at this point.
            PlaceFichier pendant(chemin);
            EXPECT_FALSE(pendant.prendre());
            ASSERT_EQ(::kill(fils, SIGKILL), 0);
        }
        int statut = 0;
        // Waiting for the death is what makes the next attempt certain: kill returns before the
        // process has finished dying.
        ASSERT_EQ(::waitpid(fils, &statut, 0), fils);
        PlaceFichier apres(chemin);
        EXPECT_TRUE(apres.prendre());
    }
}

TEST_F(PlaceFichierTest, LesFilsNeLaGardentPas)
{
    auto place = std::make_unique<PlaceFichier>(chemin);
    ASSERT_TRUE(place->prendre());
    pid_t dormeur = -1;
    char sleep[] = "sleep", duree[] = "30";
    char* arguments[] = {sleep, duree, nullptr};
    // Launched while the place is held, with no file actions: a descriptor not marked
    // close-on-exec would pass into sleep and live there for 30 seconds.
    ASSERT_EQ(posix_spawnp(&dormeur, "sleep", nullptr, nullptr, arguments, environ), 0);
    place.reset();
    PlaceFichier autre(chemin);
    EXPECT_TRUE(autre.prendre()) << "le fils lancé pendant la prise ne la tient pas";
    ::kill(dormeur, SIGKILL);
    int statut = 0;
    ::waitpid(dormeur, &statut, 0);
}

// De plusieurs processus qui la demandent ensemble, un seul l'a.
TEST_F(PlaceFichierTest, PriseAtomique)
{
    constexpr int nombre = 8;
    // Starting gate: reads block until the last write end is closed. That is why a child closes
    // its own copy first; otherwise end of file would never come.
    int depart[2];
    ASSERT_EQ(::pipe(depart), 0);
    pid_t fils[nombre];
    for (auto& f : fils) {
        f = ::fork();
        if (f == 0) {
            ::close(depart[1]);
            char c;
            (void)!::read(depart[0], &c, 1);  // tous partent à la fermeture du tube
            PlaceFichier place(chemin);
            const bool prise = place.prendre();
            ::usleep(200 * 1000);  // tenue pendant que les autres essaient
            ::_exit(prise ? 0 : 1);
        }
    }
    ::close(depart[0]);
    ::close(depart[1]);
    int gagnants = 0;
    for (const pid_t f : fils) {
        int statut = 0;
        ASSERT_EQ(::waitpid(f, &statut, 0), f);
        ASSERT_TRUE(WIFEXITED(statut));
        // Exit code 0 means the place was taken, so the eight children should give one 0 and seven
        // 1.
        gagnants += WEXITSTATUS(statut) == 0;
    }
    EXPECT_EQ(gagnants, 1);
}

TEST_F(PlaceFichierTest, DossierInaccessibleSansExclusion)
{
    // The parent directory does not exist, so no file can be created there; both objects still get
    // a yes, meaning a launch is not prevented by an unusable directory.
    PlaceFichier une(dossier + "/absent/place"), autre(dossier + "/absent/place");
    EXPECT_TRUE(une.prendre());
    EXPECT_TRUE(autre.prendre());
}

TEST_F(PlaceFichierTest, CheminDansLeDossierDExecution)
{
    const char* avant = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer returned by getenv.
    const std::string sauve = avant ? avant : "";
    ::setenv("XDG_RUNTIME_DIR", dossier.c_str(), 1);
    EXPECT_EQ(PlaceFichier::cheminParDefaut(), chemin);
    if (avant) ::setenv("XDG_RUNTIME_DIR", sauve.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
