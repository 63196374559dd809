// Les signaux d'arrêt rendus à la boucle : le processus n'en meurt plus, le traitement
// s'exécute sur le fil principal ; un signal que le parent faisait ignorer le reste.
#include "Plateforme/linux/SignauxArret.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Dans un fils : le monde GLib du test n'en garde rien. Rend les noms reçus, en texte.
std::string recusDansUnFils(bool hupIgnore, const std::vector<int>& signaux)
{
    int tube[2];
    if (::pipe(tube) != 0) return "tube";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(tube[0]);
        if (hupIgnore) std::signal(SIGHUP, SIG_IGN);
        std::string recus;
        surSignauxArret([&recus](const std::string& nom) { recus += nom + " "; });
        for (const int s : signaux) {
            ::kill(::getpid(), s);
            // Le traitement arrive par la boucle, pas dans le gestionnaire du signal.
            for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
            const gint64 fin = g_get_monotonic_time() + 200 * 1000;
            while (g_get_monotonic_time() < fin) g_main_context_iteration(nullptr, FALSE);
        }
        (void)!::write(tube[1], recus.data(), recus.size());
        ::_exit(0);
    }
    ::close(tube[1]);
    std::string lu;
    char tampon[256];
    ssize_t n;
    while ((n = ::read(tube[0], tampon, sizeof tampon)) > 0) lu.append(tampon, static_cast<size_t>(n));
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) return "mort";
    return lu;
}

TEST(SignauxArret, RendusALaBoucle)
{
    EXPECT_EQ(recusDansUnFils(false, {SIGTERM, SIGINT, SIGHUP, SIGTERM}), "SIGTERM SIGINT SIGHUP SIGTERM ");
}

TEST(SignauxArret, IgnoreParLeParentResteIgnore)
{
    EXPECT_EQ(recusDansUnFils(true, {SIGHUP, SIGTERM}), "SIGTERM ");
}

}  // namespace
