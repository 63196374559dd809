#include "Plateforme/linux/CentreAvisDBus.h"

#include "Plateforme/linux/BusBorne.h"

#include "Socle/Journal.h"
#include "Socle/Processus.h"

#include <gio/gio.h>

#include <algorithm>

namespace {
void relayer(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer donnees)
{
    (*static_cast<std::function<void()>*>(donnees))();
}

void libererTache(gpointer donnees) { delete static_cast<std::function<void()>*>(donnees); }

gboolean executerUneFois(gpointer donnees)
{
    (*static_cast<std::function<void()>*>(donnees))();
    return G_SOURCE_REMOVE;
}
}  // namespace

CentreAvisDBus::CentreAvisDBus(double delaiBus) : delaiBus_(delaiBus) {}

CentreAvisDBus::~CentreAvisDBus()
{
    if (bus_) g_object_unref(bus_);
}

int CentreAvisDBus::delaiMs() const
{
    const int delai = static_cast<int>(delaiBus_ * 1000);
    if (!echeance_) return delai;
    const gint64 reste = (echeance_ - g_get_monotonic_time()) / 1000;
    return static_cast<int>(std::min<gint64>(delai, reste));
}

GDBusConnection* CentreAvisDBus::bus()
{
    if (essaye_) return bus_;
    // Le temps du verbe est passé : pas d'essai (un verbe libéré plus tard essaiera).
    const int delai = delaiMs();
    if (delai <= 0) return nullptr;
    essaye_ = true;
    // Connexion bornée dans le temps : un bus qui ne répond pas ne retient aucun verbe.
    bus_ = busDeSession(delai);
    if (!bus_) return nullptr;

    // Les avis postés juste avant la fin du processus partent quand même, sans que la fin
    // n'attende un bus qui ne lit plus au-delà du délai, ni du temps du verbe.
    GDBusConnection* connexion = bus_;
    avantLaFin([this, connexion] { (void)vider(connexion, std::max(0, delaiMs())); });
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
    if (retenus_.retenu(nom)) {
        retenus_.inscrire(nom, std::move(traitement), [](std::function<void()> tache) {
            g_idle_add_full(G_PRIORITY_DEFAULT, executerUneFois, new std::function<void()>(std::move(tache)),
                            libererTache);
        });
        return;
    }
    abonner(nom, std::move(traitement));
}

void CentreAvisDBus::retenir(const std::string& nom)
{
    if (retenus_.retenu(nom)) return;
    retenus_.retenir(nom);
    abonner(nom, [this, nom] { retenus_.arrivee(nom); });
}

void CentreAvisDBus::borner(double secondes)
{
    echeance_ = g_get_monotonic_time() + std::max<gint64>(0, static_cast<gint64>(secondes * G_USEC_PER_SEC));
}

void CentreAvisDBus::liberer() { echeance_ = 0; }

void CentreAvisDBus::abonner(const std::string& nom, std::function<void()> traitement)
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
                                       new std::function<void()>(std::move(traitement)), libererTache);
    // Un aller-retour au bus : la règle d'abonnement, envoyée avant, est alors en place.
    GVariant* reponse = g_dbus_connection_call_sync(connexion, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                    G_DBUS_CALL_FLAGS_NONE, std::max(1, delaiMs()), nullptr,
                                                    nullptr);
    if (reponse) g_variant_unref(reponse);
}
