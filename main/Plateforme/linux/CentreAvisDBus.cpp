#include "Plateforme/linux/CentreAvisDBus.h"

#include "Plateforme/linux/BusBorne.h"

#include "Socle/Journal.h"
#include "Socle/Processus.h"

#include <gio/gio.h>

namespace {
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
    bus_ = busDeSession(static_cast<int>(delaiBus_ * 1000));
    if (!bus_) return nullptr;

    // Les avis postés juste avant la fin du processus partent quand même, sans que la fin
    // n'attende plus d'un délai un bus qui ne lit plus.
    GDBusConnection* connexion = bus_;
    const int delaiMs = static_cast<int>(delaiBus_ * 1000);
    avantLaFin([connexion, delaiMs] { (void)vider(connexion, delaiMs); });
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
