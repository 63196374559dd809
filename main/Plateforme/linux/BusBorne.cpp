#include "Plateforme/linux/BusBorne.h"

#include <gio/gio.h>

namespace {
// Ce qu'une opération annulée a encore pour rendre la main.
constexpr int graceMs = 200;

struct Attente {
    GAsyncResult* resultat = nullptr;
    bool fini = false;
};

void termine(GObject*, GAsyncResult* resultat, gpointer donnees)
{
    auto* attente = static_cast<Attente*>(donnees);
    attente->resultat = G_ASYNC_RESULT(g_object_ref(resultat));
    attente->fini = true;
}

gboolean marquer(gpointer drapeau)
{
    *static_cast<bool*>(drapeau) = true;
    return G_SOURCE_REMOVE;
}

void tourner(GMainContext* contexte, const Attente* attente, int delaiMs)
{
    bool echu = false;
    GSource* minuteur = g_timeout_source_new(static_cast<guint>(delaiMs > 0 ? delaiMs : 0));
    g_source_set_callback(minuteur, marquer, &echu, nullptr);
    g_source_attach(minuteur, contexte);
    while (!attente->fini && !echu) g_main_context_iteration(contexte, TRUE);
    g_source_destroy(minuteur);
    g_source_unref(minuteur);
}

// Lance l'opération sur un contexte privé et attend son résultat jusqu'à l'échéance.
template <typename Lancer>
GAsyncResult* attendre(int delaiMs, Lancer lancer)
{
    GMainContext* contexte = g_main_context_new();
    g_main_context_push_thread_default(contexte);
    GCancellable* annulation = g_cancellable_new();
    auto* attente = new Attente;
    lancer(annulation, attente);
    tourner(contexte, attente, delaiMs);
    if (!attente->fini) {
        g_cancellable_cancel(annulation);
        tourner(contexte, attente, graceMs);
    }
    g_main_context_pop_thread_default(contexte);
    GAsyncResult* resultat = nullptr;
    if (attente->fini) {
        resultat = attente->resultat;
        delete attente;
    }
    g_object_unref(annulation);
    g_main_context_unref(contexte);
    return resultat;
}
}  // namespace

GDBusConnection* busDeSession(int delaiMs)
{
    GAsyncResult* resultat = attendre(delaiMs, [](GCancellable* annulation, Attente* attente) {
        g_bus_get(G_BUS_TYPE_SESSION, annulation, termine, attente);
    });
    if (!resultat) return nullptr;
    GDBusConnection* bus = g_bus_get_finish(resultat, nullptr);
    g_object_unref(resultat);
    if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

bool vider(GDBusConnection* connexion, int delaiMs)
{
    GAsyncResult* resultat = attendre(delaiMs, [connexion](GCancellable* annulation, Attente* attente) {
        g_dbus_connection_flush(connexion, annulation, termine, attente);
    });
    if (!resultat) return false;
    const bool vide = g_dbus_connection_flush_finish(connexion, resultat, nullptr);
    g_object_unref(resultat);
    return vide;
}
