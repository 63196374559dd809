#include "Plateforme/linux/CentreAvisDBus.h"

#include "main/Journal.h"
#include "main/Processus.h"

#include <gio/gio.h>

namespace {
struct Attente {
    GDBusConnection* bus = nullptr;
    bool fini = false;
};

void recu(GObject*, GAsyncResult* resultat, gpointer donnees)
{
    auto* attente = static_cast<Attente*>(donnees);
    attente->bus = g_bus_get_finish(resultat, nullptr);
    attente->fini = true;
}

gboolean marquer(gpointer drapeau)
{
    *static_cast<bool*>(drapeau) = true;
    return G_SOURCE_REMOVE;
}

void relayer(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer donnees)
{
    (*static_cast<std::function<void()>*>(donnees))();
}

void liberer(gpointer donnees) { delete static_cast<std::function<void()>*>(donnees); }
}  // namespace

CentreAvisDBus::CentreAvisDBus(double delaiBus) : delaiBus_(delaiBus) {}

CentreAvisDBus::~CentreAvisDBus()
{
    if (bus_) g_object_unref(bus_);
}

GDBusConnection* CentreAvisDBus::bus()
{
    if (essaye_) return bus_;
    essaye_ = true;
    // Connexion bornée dans le temps : un bus qui ne répond pas ne retient aucun verbe.
    // Si elle n'aboutit pas à temps, l'attente est abandonnée à son rappel tardif.
    GMainContext* contexte = g_main_context_new();
    g_main_context_push_thread_default(contexte);
    auto* attente = new Attente;
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, recu, attente);
    bool echu = false;
    GSource* minuteur = g_timeout_source_new(static_cast<guint>(delaiBus_ * 1000));
    g_source_set_callback(minuteur, marquer, &echu, nullptr);
    g_source_attach(minuteur, contexte);
    while (!attente->fini && !echu) g_main_context_iteration(contexte, TRUE);
    g_source_destroy(minuteur);
    g_source_unref(minuteur);
    g_main_context_pop_thread_default(contexte);
    if (attente->fini) {
        bus_ = attente->bus;
        delete attente;
    }
    g_main_context_unref(contexte);
    if (!bus_) return nullptr;

    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    // Les avis postés juste avant la fin du processus partent quand même.
    GDBusConnection* connexion = bus_;
    avantLaFin([connexion] { g_dbus_connection_flush_sync(connexion, nullptr, nullptr); });
    return bus_;
}

void CentreAvisDBus::poster(const std::string& nom)
{
    GDBusConnection* connexion = bus();
    if (!connexion ||
        !g_dbus_connection_emit_signal(connexion, nullptr, chemin, interface, signal,
                                       g_variant_new("(s)", nom.c_str()), nullptr)) {
        noter("avis « " + nom + " » perdu : pas de bus de session");
    }
}

void CentreAvisDBus::observer(const std::string& nom, std::function<void()> traitement)
{
    GDBusConnection* connexion = bus();
    if (!connexion) {
        noter("avis « " + nom + " » inobservable : pas de bus de session");
        return;
    }
    // Le rappel s'exécute dans le contexte du fil au moment de l'abonnement : le contexte
    // principal, que la boucle fait tourner.
    g_dbus_connection_signal_subscribe(connexion, nullptr, interface, signal, chemin, nom.c_str(),
                                       G_DBUS_SIGNAL_FLAGS_NONE, relayer,
                                       new std::function<void()>(std::move(traitement)), liberer);
    // Un aller-retour au bus : la règle d'abonnement, envoyée avant, est alors en place.
    GVariant* reponse = g_dbus_connection_call_sync(connexion, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                    G_DBUS_CALL_FLAGS_NONE,
                                                    static_cast<int>(delaiBus_ * 1000), nullptr, nullptr);
    if (reponse) g_variant_unref(reponse);
}
