/*
 * Checks how child processes are launched, what they inherit and how their end is detected. The
 * tests start real sleep processes and inspect them through /proc, after waiting for the new image
 * to replace the copy of the test. They kill and reap what they launch, so no child outlives its
 * test.
 */
#include "Socle/Enfant.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

namespace {

std::string lien(const std::string& chemin)
{
    char cible[PATH_MAX];
    // readlink adds no terminator, so the length returned is what delimits the text. A failure
    // gives an empty string.
    const ssize_t n = ::readlink(chemin.c_str(), cible, sizeof cible - 1);
    return n > 0 ? std::string(cible, static_cast<size_t>(n)) : "";
}

TEST(Enfant, ExecutablePropreEstCeluiDuProcessus)
{
    const auto chemin = executablePropre();
    ASSERT_TRUE(chemin);
    EXPECT_EQ(*chemin, lien("/proc/self/exe"));
}

TEST(Enfant, ArgumentsTelsQuelsEtFluxSurDevNull)
{
    const pid_t pid = lancerEnfant("/bin/sleep", {"30"});
    ASSERT_GT(pid, 0);
    // Le fils a remplacé son image : ses flux sont ceux qu'il exécute avec.
    std::string ligne;
    // Up to 400 tries of 10 ms, about 4 seconds: just after the launch, /proc may still show the
    // command line of the test itself.
    for (int i = 0; i < 400; ++i) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
        std::getline(f, ligne, '\n');
        // Arguments in cmdline are separated by NUL, hence the explicit length: 10 + 1 + 2 + 1 =
        // 14. The literal is split because `\030` would be read as one octal escape.
        if (ligne == std::string("/bin/sleep\0" "30\0", 14)) break;
        ::usleep(10000);
    }
    EXPECT_EQ(ligne, std::string("/bin/sleep\0" "30\0", 14));
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(lien("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)), "/dev/null") << fd;
    ::kill(pid, SIGKILL);
    int statut = 0;
    EXPECT_EQ(::waitpid(pid, &statut, 0), pid);
}

TEST(Enfant, ExecutableAbsent)
{
    // The failed execution is known to the caller at once, not left to a child that exits later.
    EXPECT_EQ(lancerEnfant("/nulle/part/pavoix", {"rideau"}), -1);
    EXPECT_EQ(lancerOutil("/nulle/part/pavoix", {"code"}), -1);
}

// Attend que le fils ait remplacé son image par /bin/sleep.
void attendreImage(pid_t pid)
{
    // Gives up silently after about 4 seconds; the caller's checks then fail on the old image.
    for (int i = 0; i < 400; ++i) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
        std::string ligne;
        std::getline(f, ligne, '\0');
        if (ligne == "/bin/sleep") return;
        ::usleep(10000);
    }
}

TEST(Enfant, OutilSortieMuetteEntreeEtErreurHeritees)
{
    const pid_t pid = lancerOutil("/bin/sleep", {"30"});
    ASSERT_GT(pid, 0);
    attendreImage(pid);
    const std::string fd = "/proc/" + std::to_string(pid) + "/fd/";
    // Compared with the test's own links because its input may be a terminal, a pipe or a file
    // depending on how it is run.
    EXPECT_EQ(lien(fd + "0"), lien("/proc/self/fd/0"));
    EXPECT_EQ(lien(fd + "1"), "/dev/null");
    EXPECT_EQ(lien(fd + "2"), lien("/proc/self/fd/2"));
    // Also shows that the question does not wait for the child, which has 30 seconds to run.
    EXPECT_FALSE(enfantFini(pid)) << "il tourne encore";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(Enfant, FiniRecolteCeFilsSeulement)
{
    const pid_t un = lancerOutil("/bin/sleep", {"30"});
    const pid_t autre = lancerOutil("/bin/sleep", {"30"});
    ASSERT_GT(un, 0);
    ASSERT_GT(autre, 0);
    ::kill(un, SIGKILL);
    ::kill(autre, SIGKILL);
    bool fini = false;
    // Asked repeatedly because a kill takes effect a little later; the limit is about 10 seconds.
    for (int i = 0; i < 1000 && !fini; ++i) {
        fini = enfantFini(un);
        if (!fini) ::usleep(10000);
    }
    EXPECT_TRUE(fini);
    // Récolté : plus de processus zombie à son numéro.
    EXPECT_NE(::access(("/proc/" + std::to_string(un)).c_str(), F_OK), 0);
    // L'autre fils attend encore son propre waitpid.
    EXPECT_EQ(::waitpid(autre, nullptr, 0), autre);
    // Already reaped above, so there is no status left to collect; that must count as finished, or
    // a caller polling for the end would never stop.
    EXPECT_TRUE(enfantFini(autre)) << "plus un fils : fini";
}

}  // namespace
