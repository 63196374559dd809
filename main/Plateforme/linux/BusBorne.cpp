/*
 * Turns GIO's asynchronous operations into waits with a deadline, and sorts D-Bus errors. An
 * operation is started with termine as its callback, then tourner iterates the private context
 * until that callback or a timer fires. At the limit, attendre cancels the operation and grants it
 * a short grace to report back. busDeSession and vider are built on this, each with a waiter of
 * its own. Construction, waits and destruction belong on one thread, because the context is pushed
 * as that thread's default.
 */
#include "Plateforme/linux/BusBorne.h"

#include <algorithm>

namespace {
gboolean marquer(gpointer drapeau)
{
    *static_cast<bool*>(drapeau) = true;
    return G_SOURCE_REMOVE;
}
}  // namespace

// Widened to 64 bits before the product, so a large delay does not overflow; a negative one counts
// as 0, and 1000 ms adds 1,000,000 µs.
gint64 dansMs(int delaiMs) { return g_get_monotonic_time() + gint64(std::max(delaiMs, 0)) * 1000; }

AttenteBornee::AttenteBornee(gint64 echeance, GMainContext* contexte, int graceMs)
    : contexte_(contexte ? g_main_context_ref(contexte) : g_main_context_new()),
      annulation_(g_cancellable_new()),
      echeance_(echeance),
      graceUs_(gint64(std::max(graceMs, 0)) * 1000)
{
    // Must come before any operation is started: GIO delivers a callback on the context that was
    // the thread's default at the start, and only this one is iterated here.
    g_main_context_push_thread_default(contexte_);
}

AttenteBornee::~AttenteBornee()
{
    // Popped while the reference is still held, and in reverse order of the pushes if several
    // waiters are nested.
    g_main_context_pop_thread_default(contexte_);
    g_object_unref(annulation_);
    g_main_context_unref(contexte_);
}

int AttenteBornee::resteMs(gint64 limite) const
{
    // With 2500 µs left this gives 2; with 400 µs, or a limit already past, the 0 or negative
    // value is raised to 1. GDBus would read -1 as its own default timeout, far longer than the
    // limit.
    const gint64 reste = ((limite ? limite : echeance_) - g_get_monotonic_time()) / 1000;
    return static_cast<int>(CLAMP(reste, 1, G_MAXINT));
}

void AttenteBornee::termine(GObject*, GAsyncResult* resultat, gpointer donnees)
{
    auto* attente = static_cast<Attente*>(donnees);
    // GIO's reference is only sure to last for the callback, so another is taken; it passes to the
    // caller of attendre.
    attente->resultat = G_ASYNC_RESULT(g_object_ref(resultat));
    attente->fini = true;
}

bool AttenteBornee::tourner(const Attente* attente, gint64 limite)
{
    bool echu = false;
    // Rounded up so the timer does not fire before the limit: 1500 µs gives (1500 + 999) / 1000 =
    // 2 ms. A limit already past gives 0.
    const gint64 resteMs = std::max<gint64>(0, (limite - g_get_monotonic_time() + 999) / 1000);
    GSource* minuteur = g_timeout_source_new(static_cast<guint>(std::min<gint64>(resteMs, G_MAXUINT)));
    g_source_set_callback(minuteur, marquer, &echu, nullptr);
    g_source_attach(minuteur, contexte_);
    while (!attente->fini && !echu) g_main_context_iteration(contexte_, TRUE);
    // When the callback wins, the timer is still attached and points to the local echu, so it must
    // be destroyed before returning.
    g_source_destroy(minuteur);
    g_source_unref(minuteur);
    // If the callback and the timer both fire in the same turn, the result counts and the limit is
    // not considered reached.
    return attente->fini;
}

GAsyncResult* AttenteBornee::attendre(Attente* attente, gint64 limite)
{
    echue_ = false;
    if (!tourner(attente, limite)) {
        echue_ = true;
        // The cancellation stays in force for later operations of this object. It normally makes
        // the pending one finish with an error, which the second wait collects as an ordinary
        // result, with echue_ left true.
        g_cancellable_cancel(annulation_);
        // Abandonnée sans être libérée : le rappel tardif l'écrirait encore.
        if (!tourner(attente, g_get_monotonic_time() + graceUs_)) return nullptr;
    }
    GAsyncResult* resultat = attente->resultat;
    // Freed only once the callback has run, as nothing will write to it after that.
    delete attente;
    return resultat;
}

GDBusConnection* busDeSession(int delaiMs)
{
    AttenteBornee attente(dansMs(delaiMs));
    GAsyncResult* resultat = attente.attendre([&](GAsyncReadyCallback rappel, gpointer donnees) {
        g_bus_get(G_BUS_TYPE_SESSION, attente.annulation(), rappel, donnees);
    });
    if (!resultat) return nullptr;
    GDBusConnection* bus = g_bus_get_finish(resultat, nullptr);
    g_object_unref(resultat);
    // Connections obtained from g_bus_get end the process by default when the bus closes them.
    if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

bool vider(GDBusConnection* connexion, int delaiMs)
{
    AttenteBornee attente(dansMs(delaiMs));
    GAsyncResult* resultat = attente.attendre([&](GAsyncReadyCallback rappel, gpointer donnees) {
        g_dbus_connection_flush(connexion, attente.annulation(), rappel, donnees);
    });
    if (!resultat) return false;
    const bool vide = g_dbus_connection_flush_finish(connexion, resultat, nullptr);
    g_object_unref(resultat);
    return vide;
}

std::string nomErreurDistante(const GError* erreur)
{
    // Local errors have no remote name, and this guard also makes null acceptable to the functions
    // below.
    if (!erreur || !g_dbus_error_is_remote_error(erreur)) return "";
    gchar* nom = g_dbus_error_get_remote_error(erreur);
    std::string resultat = nom ? nom : "";
    g_free(nom);
    return resultat;
}

bool estErreurDistante(const GError* erreur, const char* nom) { return nomErreurDistante(erreur) == nom; }

// Looks first at the error codes, then at the remote name, so an error is recognised whichever
// form GDBus gave it. Other errors, such as a cancellation or a refusal by the service, mean
// false: they do not show that the service is gone.
bool serviceParti(const GError* erreur)
{
    if (!erreur) return false;
    if (g_error_matches(erreur, G_IO_ERROR, G_IO_ERROR_CLOSED)) return true;
    // Les mêmes, quand GDBus les a faites lui-même (sans nom distant).
    static const GDBusError codes[] = {
        G_DBUS_ERROR_SERVICE_UNKNOWN, G_DBUS_ERROR_NAME_HAS_NO_OWNER, G_DBUS_ERROR_NO_REPLY,
        G_DBUS_ERROR_DISCONNECTED,    G_DBUS_ERROR_NO_SERVER,         G_DBUS_ERROR_SPAWN_CHILD_EXITED,
        G_DBUS_ERROR_SPAWN_FAILED,    G_DBUS_ERROR_SPAWN_EXEC_FAILED,
    };
    for (const GDBusError code : codes) {
        if (g_error_matches(erreur, G_DBUS_ERROR, code)) return true;
    }
    static const char* const noms[] = {
        "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.NoReply",        "org.freedesktop.DBus.Error.Disconnected",
        "org.freedesktop.DBus.Error.NoServer",       "org.freedesktop.DBus.Error.Spawn.ChildExited",
        "org.freedesktop.DBus.Error.Spawn.Failed",   "org.freedesktop.DBus.Error.Spawn.ExecFailed",
    };
    const std::string nom = nomErreurDistante(erreur);
    return std::find(std::begin(noms), std::end(noms), nom) != std::end(noms);
}
