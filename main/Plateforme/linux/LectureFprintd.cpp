/*
 * Drives one fingerprint verification over the system bus as a chain of asynchronous calls: bus,
 * default reader, Claim, VerifyStart, then a wait for a status signal. Each reply callback first
 * takes back the strong reference given to its call, then either ends the reading or starts the
 * next step. An answer is given only through finir, which undoes what was obtained (VerifyStop,
 * then Release) before the main loop delivers it. enVol_ tells whether a reply is still due, in
 * which case signals and invalidation leave the ending to that reply; invalide_ overrides a result
 * that finir has not yet settled.
 */
#include "Plateforme/linux/LectureFprintd.h"

#include "Plateforme/linux/BusBorne.h"

#include <gio/gio.h>

#include <cstring>
#include <optional>
#include <string>

namespace {
constexpr const char* service = "net.reactivated.Fprint";
constexpr const char* interfaceLecteur = "net.reactivated.Fprint.Device";
// Bounds each method call by itself, not the whole reading: the wait for a finger between calls
// has no limit here.
constexpr int delaiAppelMs = 10000;

bool estRessai(const char* resultat)
{
    return std::strcmp(resultat, "verify-retry-scan") == 0 || std::strcmp(resultat, "verify-swipe-too-short") == 0
        || std::strcmp(resultat, "verify-finger-not-centered") == 0
        || std::strcmp(resultat, "verify-remove-and-retry") == 0;
}

// A call in flight holds a strong reference, the subscriptions only weak ones. While the reading
// waits for a finger, the caller's pointer alone keeps the object alive.
class Lecture final : public LectureFprintd, public std::enable_shared_from_this<Lecture> {
public:
    explicit Lecture(ContexteAuth::Reponse reponse) : reponse_(std::move(reponse)) {}

    ~Lecture() override
    {
        desabonner();
        if (bus_) g_object_unref(bus_);
    }

    // Kept out of the constructor: shared_from_this works only once a shared_ptr owns the object.
    void commencer()
    {
        enVol_ = true;
        g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, &Lecture::busObtenu, garder());
    }

    // A second call, or one made after finir has begun, changes nothing: an answer already chosen
    // stands even while the reader is still being released.
    void invalider() override
    {
        if (fini_ || invalide_) return;
        invalide_ = true;
        if (!enVol_) finir(false, CodesAuth::invalide);  // en attente du doigt : on arrête tout de suite
        // Sinon l'appel en vol verra l'invalidation à son retour.
    }

private:
    // Une référence forte pour la durée d'un appel asynchrone.
    gpointer garder() { return new std::shared_ptr<Lecture>(shared_from_this()); }
    // Counterpart of garder: it empties and deletes the box, so it must run exactly once per call,
    // and first, because the steps that follow read enVol_ or set it again.
    static std::shared_ptr<Lecture> reprendre(gpointer donnees)
    {
        auto* boite = static_cast<std::shared_ptr<Lecture>*>(donnees);
        auto lecture = std::move(*boite);
        delete boite;
        lecture->enVol_ = false;
        return lecture;
    }

    void appeler(const char* methode, GVariant* parametres, const char* typeReponse, GAsyncReadyCallback suite)
    {
        enVol_ = true;
        g_dbus_connection_call(bus_, service, lecteur_.c_str(), interfaceLecteur, methode, parametres,
                               typeReponse ? G_VARIANT_TYPE(typeReponse) : nullptr, G_DBUS_CALL_FLAGS_NONE,
                               delaiAppelMs, nullptr, suite, garder());
    }

    static GVariant* resultat(GObject* source, GAsyncResult* res, GError** erreur)
    {
        return g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, erreur);
    }

    // --- Étapes

    static void busObtenu(GObject*, GAsyncResult* res, gpointer donnees)
    {
        auto lecture = reprendre(donnees);
        GError* erreur = nullptr;
        lecture->bus_ = g_bus_get_finish(res, &erreur);
        g_clear_error(&erreur);
        if (lecture->invalide_) return lecture->finir(false, CodesAuth::invalide);
        if (!lecture->bus_) return lecture->finir(false, CodesAuth::biometrieIndisponible);
        // Le bus système qui tombe ne doit pas emporter la carte (GLib quitterait le processus) :
        // la lecture en cours finit comme un capteur repris.
        g_dbus_connection_set_exit_on_close(lecture->bus_, FALSE);
        // A separate signal is needed: once the connection is closed, the bus can no longer
        // announce that the service left. The handler owns its weak_ptr, which the destroy
        // callback deletes.
        lecture->abonnementFermeture_ = g_signal_connect_data(
            lecture->bus_, "closed", G_CALLBACK(&Lecture::busFerme), new std::weak_ptr<Lecture>(lecture),
            [](gpointer d, GClosure*) { oublier(d); }, GConnectFlags(0));
        // Le service qui quitte le bus pendant la lecture : le système a repris le capteur.
        lecture->abonnementService_ = g_dbus_connection_signal_subscribe(
            lecture->bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", service, G_DBUS_SIGNAL_FLAGS_NONE, &Lecture::proprietaireChange,
            new std::weak_ptr<Lecture>(lecture), &Lecture::oublier);
        // Set by hand because appeler targets lecteur_, still empty here.
        lecture->enVol_ = true;
        g_dbus_connection_call(lecture->bus_, service, "/net/reactivated/Fprint/Manager",
                               "net.reactivated.Fprint.Manager", "GetDefaultDevice", nullptr, G_VARIANT_TYPE("(o)"),
                               G_DBUS_CALL_FLAGS_NONE, delaiAppelMs, nullptr, &Lecture::lecteurTrouve,
                               lecture->garder());
    }

    static void lecteurTrouve(GObject* source, GAsyncResult* res, gpointer donnees)
    {
        auto lecture = reprendre(donnees);
        GError* erreur = nullptr;
        GVariant* reponse = resultat(source, res, &erreur);
        if (!reponse) {
            const std::string nom = nomErreurDistante(erreur);
            // At this step a missing service means there is nothing to read with; in the later
            // steps the same error means the sensor was lost and gives annuleParSysteme.
            const bool absent = serviceParti(erreur) || nom == "net.reactivated.Fprint.Error.NoSuchDevice";
            g_clear_error(&erreur);
            if (lecture->invalide_) return lecture->finir(false, CodesAuth::invalide);
            return lecture->finir(false, absent ? CodesAuth::biometrieIndisponible : CodesAuth::erreurInconnue);
        }
        const gchar* chemin = nullptr;
        g_variant_get(reponse, "(&o)", &chemin);
        // "&o" borrows the text from reponse, so it is copied before the unref.
        lecture->lecteur_ = chemin;
        g_variant_unref(reponse);
        if (lecture->invalide_) return lecture->finir(false, CodesAuth::invalide);
        lecture->appeler("Claim", g_variant_new("(s)", ""), nullptr, &Lecture::lecteurPris);
    }

    static void lecteurPris(GObject* source, GAsyncResult* res, gpointer donnees)
    {
        auto lecture = reprendre(donnees);
        GError* erreur = nullptr;
        GVariant* reponse = resultat(source, res, &erreur);
        if (!reponse) {
            const std::string nom = nomErreurDistante(erreur);
            int code = CodesAuth::erreurInconnue;
            if (nom == "net.reactivated.Fprint.Error.AlreadyInUse" || serviceParti(erreur)) code = CodesAuth::annuleParSysteme;
            g_clear_error(&erreur);
            return lecture->finir(false, lecture->invalide_ ? CodesAuth::invalide : code);
        }
        g_variant_unref(reponse);
        // Recorded before the invalidation test: finir relies on it to send Release, otherwise the
        // reader would stay claimed.
        lecture->pris_ = true;
        if (lecture->invalide_) return lecture->finir(false, CodesAuth::invalide);
        // S'abonner avant VerifyStart : aucun verdict ne peut passer entre les deux.
        lecture->abonnementStatut_ = g_dbus_connection_signal_subscribe(
            lecture->bus_, service, interfaceLecteur, "VerifyStatus", lecture->lecteur_.c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &Lecture::statut, new std::weak_ptr<Lecture>(lecture), &Lecture::oublier);
        lecture->appeler("VerifyStart", g_variant_new("(s)", "any"), nullptr, &Lecture::lectureLancee);
    }

    static void lectureLancee(GObject* source, GAsyncResult* res, gpointer donnees)
    {
        auto lecture = reprendre(donnees);
        GError* erreur = nullptr;
        GVariant* reponse = resultat(source, res, &erreur);
        if (!reponse) {
            const std::string nom = nomErreurDistante(erreur);
            int code = CodesAuth::erreurInconnue;
            if (nom == "net.reactivated.Fprint.Error.NoEnrolledPrints") code = CodesAuth::biometrieNonEnrolee;
            else if (serviceParti(erreur)) code = CodesAuth::annuleParSysteme;
            g_clear_error(&erreur);
            return lecture->finir(false, lecture->invalide_ ? CodesAuth::invalide : code);
        }
        g_variant_unref(reponse);
        lecture->verifie_ = true;
        if (lecture->invalide_) return lecture->finir(false, CodesAuth::invalide);
        // Uses a verdict that came before this reply. Example: verify-match arrives while enVol_
        // is true, so statut only stores {true, reussite} and this line ends the reading; had
        // invalider been called in between, the test above would have answered invalide instead.
        if (lecture->verdict_) return lecture->finir(lecture->verdict_->first, lecture->verdict_->second);
        // Attente du doigt : les statuts arrivent par le signal.
    }

    static void statut(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parametres,
                       gpointer donnees)
    {
        auto lecture = static_cast<std::weak_ptr<Lecture>*>(donnees)->lock();
        if (!lecture || lecture->fini_ || lecture->verdict_) return;
        if (!g_variant_is_of_type(parametres, G_VARIANT_TYPE("(sb)"))) return;
        const gchar* texte = nullptr;
        gboolean fin = FALSE;
        g_variant_get(parametres, "(&sb)", &texte, &fin);
        // A retry result is skipped only while fin is false: verify-retry-scan with fin true falls
        // through to erreurInconnue, because the scan is over without a verdict.
        std::pair<bool, int> verdict;
        if (std::strcmp(texte, "verify-match") == 0) verdict = {true, CodesAuth::reussite};
        else if (std::strcmp(texte, "verify-no-match") == 0) verdict = {false, CodesAuth::echecAuthentification};
        else if (estRessai(texte) && !fin) return;  // doigt mal posé : la lecture continue
        else if (std::strcmp(texte, "verify-disconnected") == 0) verdict = {false, CodesAuth::annuleParSysteme};
        else verdict = {false, CodesAuth::erreurInconnue};
        if (lecture->invalide_) return;  // l'arrêt demandé répondra -9
        lecture->verdict_ = verdict;
        // Un statut peut précéder la réponse de VerifyStart : on attend alors cette réponse.
        if (!lecture->enVol_) lecture->finir(verdict.first, verdict.second);
    }

    static void proprietaireChange(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parametres, gpointer donnees)
    {
        auto lecture = static_cast<std::weak_ptr<Lecture>*>(donnees)->lock();
        if (!lecture || lecture->fini_) return;
        const gchar *nom = nullptr, *ancien = nullptr, *nouveau = nullptr;
        g_variant_get(parametres, "(&s&s&s)", &nom, &ancien, &nouveau);
        // A non-empty new owner is the service arriving, not leaving: when GetDefaultDevice starts
        // it, the old name is empty and the new one is not, and that must not end the reading.
        if (*nouveau != '\0') return;
        // Plus personne à qui rendre le lecteur ; les appels en vol échoueront d'eux-mêmes.
        lecture->pris_ = lecture->verifie_ = false;
        if (lecture->enVol_) return;
        lecture->finir(false, lecture->invalide_ ? CodesAuth::invalide : CodesAuth::annuleParSysteme);
    }

    static void busFerme(GDBusConnection*, gboolean, GError*, gpointer donnees)
    {
        auto lecture = static_cast<std::weak_ptr<Lecture>*>(donnees)->lock();
        if (!lecture || lecture->fini_) return;
        // A closed connection can carry neither VerifyStop nor Release; with both flags off, finir
        // goes straight to the answer.
        lecture->pris_ = lecture->verifie_ = false;
        if (lecture->enVol_) return;  // l'appel en vol échouera et finira la lecture
        lecture->finir(false, lecture->invalide_ ? CodesAuth::invalide : CodesAuth::annuleParSysteme);
    }

    static void oublier(gpointer donnees) { delete static_cast<std::weak_ptr<Lecture>*>(donnees); }

    // --- Fin : arrêter la vérification, rendre le lecteur, puis répondre.

    void finir(bool reconnu, int code)
    {
        if (fini_) return;
        fini_ = true;
        desabonner();
        // Kept aside because the answer is sent only after the release calls have returned.
        code_ = {reconnu, code};
        liberer();
    }

    // Undoes one step per pass, in reverse order of acquisition; etapeLiberee calls it again after
    // each reply. With verifie_ and pris_ both true it sends VerifyStop, then Release, then queues
    // the answer; with pris_ alone, Release, then the answer. Each flag is cleared before its
    // call, so a call that fails is not repeated and the chain ends.
    void liberer()
    {
        if (verifie_) {
            verifie_ = false;
            return appeler("VerifyStop", nullptr, nullptr, &Lecture::etapeLiberee);
        }
        if (pris_) {
            pris_ = false;
            return appeler("Release", nullptr, nullptr, &Lecture::etapeLiberee);
        }
        // Toujours par la boucle : jamais de réponse pendant invalider() ou evaluer().
        g_idle_add_full(G_PRIORITY_DEFAULT, &Lecture::repondre, garder(), nullptr);
    }

    static gboolean repondre(gpointer donnees)
    {
        auto lecture = reprendre(donnees);
        // Moved out first so that it runs only once and whatever it captured is freed on return,
        // even if the caller keeps the reading.
        auto reponse = std::move(lecture->reponse_);
        lecture->reponse_ = nullptr;
        if (reponse) reponse(lecture->code_.first, lecture->code_.second);
        return G_SOURCE_REMOVE;
    }

    static void etapeLiberee(GObject* source, GAsyncResult* res, gpointer donnees)
    {
        auto lecture = reprendre(donnees);
        GError* erreur = nullptr;
        if (GVariant* reponse = resultat(source, res, &erreur)) g_variant_unref(reponse);
        // finir has already unsubscribed from NameOwnerChanged, so this error is what tells that
        // the service left and that Release has nobody to reach.
        if (serviceParti(erreur)) lecture->pris_ = lecture->verifie_ = false;
        g_clear_error(&erreur);
        lecture->liberer();
    }

    // Runs from finir and again from the destructor; the ids reset to zero make the second pass do
    // nothing. It must come before the unref of bus_, to which the ids belong.
    void desabonner()
    {
        if (!bus_) return;
        if (abonnementStatut_) g_dbus_connection_signal_unsubscribe(bus_, abonnementStatut_);
        if (abonnementService_) g_dbus_connection_signal_unsubscribe(bus_, abonnementService_);
        if (abonnementFermeture_) g_signal_handler_disconnect(bus_, abonnementFermeture_);
        abonnementStatut_ = abonnementService_ = 0;
        abonnementFermeture_ = 0;
    }

    ContexteAuth::Reponse reponse_;
    GDBusConnection* bus_ = nullptr;
    std::string lecteur_;
    guint abonnementStatut_ = 0;
    guint abonnementService_ = 0;
    gulong abonnementFermeture_ = 0;
    bool enVol_ = false;     // un appel attend sa réponse
    bool pris_ = false;      // Claim accepté
    bool verifie_ = false;   // VerifyStart accepté
    bool invalide_ = false;
    bool fini_ = false;
    std::optional<std::pair<bool, int>> verdict_;
    std::pair<bool, int> code_{false, CodesAuth::erreurInconnue};
};
}  // namespace

// Returns before any answer: the callbacks need a running GLib main loop, and the caller must hold
// the pointer until the answer arrives.
std::shared_ptr<LectureFprintd> LectureFprintd::lancer(ContexteAuth::Reponse reponse)
{
    auto lecture = std::make_shared<Lecture>(std::move(reponse));
    lecture->commencer();
    return lecture;
}
