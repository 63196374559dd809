/*
 * Turns termination signals into GLib sources that run one shared callback from the main loop,
 * outside signal context, so it may allocate or take locks.
 */
#include "Plateforme/linux/SignauxArret.h"

#include <glib-unix.h>

#include <csignal>
#include <memory>

namespace {
struct Arret {
    const char* nom;
    std::shared_ptr<std::function<void(const std::string&)>> f;
};

gboolean recu(gpointer donnee)
{
    const auto* arret = static_cast<const Arret*>(donnee);
    (*arret->f)(arret->nom);
    // G_SOURCE_REMOVE would drop the source after the first signal.
    return G_SOURCE_CONTINUE;
}
}  // namespace

void surSignauxArret(std::function<void(const std::string& nom)> f)
{
    auto traitement = std::make_shared<std::function<void(const std::string&)>>(std::move(f));
    const std::pair<int, const char*> signaux[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [numero, nom] : signaux) {
        struct sigaction avant = {};
        // With a null new action, sigaction only reads the current one; an inherited SIG_IGN skips
        // that signal alone.
        if (sigaction(numero, nullptr, &avant) == 0 && avant.sa_handler == SIG_IGN) continue;
        // La source vit jusqu'à la fin du processus, et son Arret avec elle.
        g_unix_signal_add(numero, recu, new Arret{nom, traitement});
    }
}
