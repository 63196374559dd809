#include "Plateforme/linux/DisponibiliteFprintd.h"

#include "Plateforme/ContexteAuth.h"
#include "Plateforme/linux/Utilisateur.h"

#include <gio/gio.h>

#include <cstring>

namespace {
constexpr const char* nomService = "net.reactivated.Fprint";
constexpr int delaiAppelMs = 800;

bool estErreur(GError* erreur, const char* suffixe)
{
    if (!erreur || !g_dbus_error_is_remote_error(erreur)) return false;
    gchar* nom = g_dbus_error_get_remote_error(erreur);
    const bool egal = nom && std::strcmp(nom, suffixe) == 0;
    g_free(nom);
    return egal;
}

GVariant* appeler(GDBusConnection* bus, const char* objet, const char* interface,
                  const char* methode, GVariant* parametres, const char* type, GError** erreur)
{
    return g_dbus_connection_call_sync(bus, nomService, objet, interface, methode, parametres,
                                       G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NONE,
                                       delaiAppelMs, nullptr, erreur);
}
}  // namespace

int disponibiliteFprintd()
{
    GError* erreur = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &erreur);
    if (!bus) {
        g_clear_error(&erreur);
        return CodesAuth::biometrieIndisponible;
    }
    // Connexion partagée du processus : sa fermeture ne doit pas terminer la carte.
    g_dbus_connection_set_exit_on_close(bus, FALSE);

    int code = CodesAuth::biometrieIndisponible;
    GVariant* reponse = appeler(bus, "/net/reactivated/Fprint/Manager", "net.reactivated.Fprint.Manager",
                                "GetDefaultDevice", nullptr, "(o)", &erreur);
    if (reponse) {
        const gchar* lecteur = nullptr;
        g_variant_get(reponse, "(&o)", &lecteur);
        const std::string cheminLecteur = lecteur;
        g_variant_unref(reponse);

        reponse = appeler(bus, cheminLecteur.c_str(), "net.reactivated.Fprint.Device",
                          "ListEnrolledFingers", g_variant_new("(s)", nomUtilisateur().c_str()),
                          "(as)", &erreur);
        if (reponse) {
            GVariant* doigts = g_variant_get_child_value(reponse, 0);
            code = g_variant_n_children(doigts) > 0 ? 0 : CodesAuth::biometrieNonEnrolee;
            g_variant_unref(doigts);
            g_variant_unref(reponse);
        } else if (estErreur(erreur, "net.reactivated.Fprint.Error.NoEnrolledPrints")) {
            code = CodesAuth::biometrieNonEnrolee;
        }
    }
    g_clear_error(&erreur);
    g_object_unref(bus);
    return code;
}
