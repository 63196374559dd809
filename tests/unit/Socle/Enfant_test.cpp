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
    for (int i = 0; i < 400; ++i) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
        std::getline(f, ligne, '\n');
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
    EXPECT_EQ(lancerEnfant("/nulle/part/pavoix", {"rideau"}), -1);
}

}  // namespace
