#include "Plateforme/linux/DisponibiliteFprintd.h"

#include "Plateforme/ContexteAuth.h"
#include "Plateforme/linux/BusBorne.h"
#include "Plateforme/linux/Utilisateur.h"

#include <gio/gio.h>

#include <string>

namespace {
constexpr const char* nomService = "net.reactivated.Fprint";
// Une seule échéance pour la connexion au bus et les deux questions : la réponse reste sous 2 s.
constexpr int delaiTotalMs = 1500;
// Une fois annulé, GIO rend la main aussitôt ; ce répit ne sert que s'il ne le faisait pas.
constexpr int repitMs = 300;

// La question à fprintd, posée sur un contexte GLib privé (AttenteBornee) : la boucle
// principale ne tourne pas pendant l'attente et chaque étape, la connexion au bus comprise,
// est annulée à l'échéance commune. g_bus_get_sync attendrait sans fin un bus système qui
// accepte la connexion sans jamais répondre.
class Question {
public:
    Question() : attente_(dansMs(delaiTotalMs), nullptr, repitMs) {}
    ~Question()
    {
        if (bus_) g_object_unref(bus_);
    }
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;

    bool connecter()
    {
        GError* erreur = nullptr;
        gchar* adresse = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, attente_.annulation(), &erreur);
        g_clear_error(&erreur);
        if (!adresse) return false;
        GAsyncResult* resultat = attente_.attendre([&](GAsyncReadyCallback rappel, gpointer donnees) {
            g_dbus_connection_new_for_address(
                adresse,
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                     | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, attente_.annulation(), rappel, donnees);
        });
        g_free(adresse);
        if (!resultat) return false;
        bus_ = g_dbus_connection_new_for_address_finish(resultat, &erreur);
        g_object_unref(resultat);
        g_clear_error(&erreur);
        return bus_ != nullptr;
    }

    // La réponse de la méthode, ou nullptr avec l'erreur.
    GVariant* appeler(const char* objet, const char* interface, const char* methode, GVariant* parametres,
                      const char* type, GError** erreur)
    {
        GAsyncResult* resultat = attente_.attendre([&](GAsyncReadyCallback rappel, gpointer donnees) {
            g_dbus_connection_call(bus_, nomService, objet, interface, methode, parametres, G_VARIANT_TYPE(type),
                                   G_DBUS_CALL_FLAGS_NONE, attente_.resteMs(), attente_.annulation(), rappel,
                                   donnees);
        });
        if (!resultat) {
            g_set_error_literal(erreur, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "délai dépassé");
            return nullptr;
        }
        GVariant* reponse = g_dbus_connection_call_finish(bus_, resultat, erreur);
        g_object_unref(resultat);
        return reponse;
    }

private:
    AttenteBornee attente_;
    GDBusConnection* bus_ = nullptr;
};
}  // namespace

int disponibiliteFprintd()
{
    Question question;
    if (!question.connecter()) return CodesAuth::biometrieIndisponible;

    GError* erreur = nullptr;
    GVariant* reponse = question.appeler("/net/reactivated/Fprint/Manager", "net.reactivated.Fprint.Manager",
                                         "GetDefaultDevice", nullptr, "(o)", &erreur);
    if (!reponse) {
        g_clear_error(&erreur);
        return CodesAuth::biometrieIndisponible;
    }
    const gchar* lecteur = nullptr;
    g_variant_get(reponse, "(&o)", &lecteur);
    const std::string cheminLecteur = lecteur;
    g_variant_unref(reponse);

    int code = CodesAuth::biometrieIndisponible;
    reponse = question.appeler(cheminLecteur.c_str(), "net.reactivated.Fprint.Device", "ListEnrolledFingers",
                               g_variant_new("(s)", nomUtilisateur().c_str()), "(as)", &erreur);
    if (reponse) {
        GVariant* doigts = g_variant_get_child_value(reponse, 0);
        code = g_variant_n_children(doigts) > 0 ? 0 : CodesAuth::biometrieNonEnrolee;
        g_variant_unref(doigts);
        g_variant_unref(reponse);
    } else if (estErreurDistante(erreur, "net.reactivated.Fprint.Error.NoEnrolledPrints")) {
        code = CodesAuth::biometrieNonEnrolee;
    }
    g_clear_error(&erreur);
    return code;
}
