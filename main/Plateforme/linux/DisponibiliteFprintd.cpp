#include "Plateforme/linux/DisponibiliteFprintd.h"

#include "Plateforme/ContexteAuth.h"
#include "Plateforme/linux/Utilisateur.h"

#include <gio/gio.h>

#include <cstring>
#include <string>

namespace {
constexpr const char* nomService = "net.reactivated.Fprint";
// Une seule échéance pour la connexion au bus et les deux questions : la réponse reste sous 2 s.
constexpr guint delaiTotalMs = 1500;
// Une fois annulé, GIO rend la main aussitôt ; ce répit ne sert que s'il ne le faisait pas.
constexpr guint repitMs = 300;

bool estErreur(GError* erreur, const char* nom)
{
    if (!erreur || !g_dbus_error_is_remote_error(erreur)) return false;
    gchar* distante = g_dbus_error_get_remote_error(erreur);
    const bool egal = distante && std::strcmp(distante, nom) == 0;
    g_free(distante);
    return egal;
}

// La question à fprintd, posée sur un contexte GLib privé : la boucle principale ne tourne pas
// pendant l'attente (rien d'autre ne s'exécute en dessous de l'appelant) et chaque étape, la
// connexion au bus comprise, est annulée à l'échéance commune. g_bus_get_sync attendrait sans
// fin un bus système qui accepte la connexion sans jamais répondre.
class Question {
public:
    Question()
        : contexte_(g_main_context_new()), annulation_(g_cancellable_new()),
          fin_(g_get_monotonic_time() + gint64(delaiTotalMs) * 1000)
    {
        g_main_context_push_thread_default(contexte_);
        echeance_ = minuteur(delaiTotalMs, [](gpointer q) -> gboolean {
            g_cancellable_cancel(static_cast<Question*>(q)->annulation_);
            return G_SOURCE_REMOVE;
        });
        abandon_ = minuteur(delaiTotalMs + repitMs, [](gpointer q) -> gboolean {
            static_cast<Question*>(q)->abandonnee_ = true;
            return G_SOURCE_REMOVE;
        });
    }

    ~Question()
    {
        if (bus_) g_object_unref(bus_);
        g_source_destroy(echeance_);
        g_source_unref(echeance_);
        g_source_destroy(abandon_);
        g_source_unref(abandon_);
        g_main_context_pop_thread_default(contexte_);
        g_object_unref(annulation_);
        g_main_context_unref(contexte_);
    }

    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;

    bool connecter()
    {
        GError* erreur = nullptr;
        gchar* adresse = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, annulation_, &erreur);
        g_clear_error(&erreur);
        if (!adresse) return false;
        Etape etape;
        g_dbus_connection_new_for_address(
            adresse,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                 | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, annulation_, &Question::rendre, &etape);
        g_free(adresse);
        if (!attendre(etape)) return false;
        bus_ = g_dbus_connection_new_for_address_finish(etape.resultat, &erreur);
        g_clear_error(&erreur);
        return bus_ != nullptr;
    }

    // La réponse de la méthode, ou nullptr avec l'erreur.
    GVariant* appeler(const char* objet, const char* interface, const char* methode, GVariant* parametres,
                      const char* type, GError** erreur)
    {
        Etape etape;
        const gint64 resteMs = (fin_ - g_get_monotonic_time()) / 1000;
        g_dbus_connection_call(bus_, nomService, objet, interface, methode, parametres, G_VARIANT_TYPE(type),
                               G_DBUS_CALL_FLAGS_NONE, static_cast<int>(resteMs > 1 ? resteMs : 1), annulation_,
                               &Question::rendre, &etape);
        if (!attendre(etape)) {
            g_set_error_literal(erreur, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "délai dépassé");
            return nullptr;
        }
        return g_dbus_connection_call_finish(bus_, etape.resultat, erreur);
    }

private:
    struct Etape {
        GAsyncResult* resultat = nullptr;
        ~Etape()
        {
            if (resultat) g_object_unref(resultat);
        }
    };

    static void rendre(GObject*, GAsyncResult* resultat, gpointer etape)
    {
        static_cast<Etape*>(etape)->resultat = G_ASYNC_RESULT(g_object_ref(resultat));
    }

    GSource* minuteur(guint ms, GSourceFunc action)
    {
        GSource* source = g_timeout_source_new(ms);
        g_source_set_callback(source, action, this, nullptr);
        g_source_attach(source, contexte_);
        return source;
    }

    // false quand l'étape n'a pas rendu la main à temps : son rappel, posé sur ce contexte que
    // plus personne ne fera tourner, ne s'exécutera jamais.
    bool attendre(const Etape& etape)
    {
        while (!etape.resultat && !abandonnee_) g_main_context_iteration(contexte_, TRUE);
        return etape.resultat != nullptr;
    }

    GMainContext* contexte_;
    GCancellable* annulation_;
    const gint64 fin_;
    GSource* echeance_ = nullptr;
    GSource* abandon_ = nullptr;
    bool abandonnee_ = false;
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
    } else if (estErreur(erreur, "net.reactivated.Fprint.Error.NoEnrolledPrints")) {
        code = CodesAuth::biometrieNonEnrolee;
    }
    g_clear_error(&erreur);
    return code;
}
