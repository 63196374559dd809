#include "Plateforme/linux/TrousseauSecret.h"

#include "Plateforme/linux/BusBorne.h"
#include "Plateforme/linux/ChiffreSession.h"
#include "Socle/Journal.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr const char* nomService = "org.freedesktop.secrets";
constexpr const char* cheminService = "/org/freedesktop/secrets";
constexpr const char* interfaceService = "org.freedesktop.Secret.Service";
constexpr const char* interfaceElement = "org.freedesktop.Secret.Item";
constexpr const char* interfaceInvite = "org.freedesktop.Secret.Prompt";
constexpr const char* interfaceSession = "org.freedesktop.Secret.Session";
constexpr const char* collectionParDefaut = "/org/freedesktop/secrets/aliases/default";
constexpr const char* sansInvite = "/";
// La seule session demandée : les valeurs passent chiffrées sur le bus. Un service qui la
// refuse n'offre que "plain" (valeurs en clair), jamais demandée.
constexpr const char* typeValeur = "text/plain";

// Après une échéance manquée, les opérations suivantes échouent aussitôt pendant ce temps :
// un service qui ne répond plus ne fait pas attendre chaque opération à son tour.
constexpr gint64 dureeVerdictUs = 15 * G_USEC_PER_SEC;
// Ce qu'un aller-retour coûte en plus de l'attente du service (réveils, machine chargée).
constexpr gint64 margeAllerRetourUs = G_USEC_PER_SEC / 10;

// L'élément visé n'existe plus (supprimé par un autre entre la recherche et l'appel).
bool disparu(const GError* erreur)
{
    return estErreurDistante(erreur, "org.freedesktop.Secret.Error.NoSuchObject") ||
           estErreurDistante(erreur, "org.freedesktop.DBus.Error.UnknownObject") ||
           estErreurDistante(erreur, "org.freedesktop.DBus.Error.UnknownMethod") ||
           estErreurDistante(erreur, "org.freedesktop.DBus.Error.UnknownInterface");
}

// Le service est parti, ou n'a pas répondu à temps.
bool injoignable(const GError* erreur)
{
    return serviceParti(erreur) || g_error_matches(erreur, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
           g_error_matches(erreur, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
           estErreurDistante(erreur, "org.freedesktop.DBus.Error.Timeout") ||
           estErreurDistante(erreur, "org.freedesktop.DBus.Error.TimedOut");
}

// Une erreur qui ne dit pas si le service a traité l'appel : seul le délai a parlé, ou la
// connexion s'est perdue après l'envoi.
bool sansNouvelles(const GError* erreur)
{
    return g_error_matches(erreur, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
           g_error_matches(erreur, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
           g_error_matches(erreur, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
           estErreurDistante(erreur, "org.freedesktop.DBus.Error.NoReply") ||
           estErreurDistante(erreur, "org.freedesktop.DBus.Error.Timeout") ||
           estErreurDistante(erreur, "org.freedesktop.DBus.Error.TimedOut") ||
           estErreurDistante(erreur, "org.freedesktop.DBus.Error.Disconnected");
}

int statutDe(const GError* erreur)
{
    if (disparu(erreur)) return StatutTrousseau::introuvable;
    if (injoignable(erreur)) return StatutTrousseau::indisponible;
    if (estErreurDistante(erreur, "org.freedesktop.Secret.Error.IsLocked")) return StatutTrousseau::verrouille;
    return StatutTrousseau::echec;
}

GVariant* attributs(const Requete& requete)
{
    GVariantBuilder constructeur;
    g_variant_builder_init(&constructeur, G_VARIANT_TYPE("a{ss}"));
    if (auto it = requete.find(AttributTrousseau::service); it != requete.end())
        g_variant_builder_add(&constructeur, "{ss}", "service", it->second.c_str());
    if (auto it = requete.find(AttributTrousseau::compte); it != requete.end())
        g_variant_builder_add(&constructeur, "{ss}", "account", it->second.c_str());
    return g_variant_builder_end(&constructeur);
}

bool requeteValide(const Requete& requete)
{
    auto classe = requete.find(AttributTrousseau::classe);
    if (classe == requete.end() || classe->second != AttributTrousseau::motDePasseGenerique) return false;
    for (const auto& [cle, valeur] : requete) {
        if (cle == AttributTrousseau::classe || cle == AttributTrousseau::service ||
            cle == AttributTrousseau::compte)
            continue;
        if (cle == AttributTrousseau::reference && g_variant_is_object_path(valeur.c_str())) continue;
        return false;  // attribut inconnu : on ne devine pas ce qu'il voulait dire
    }
    // Sans attribut ni référence, la requête viserait tout le trousseau.
    return requete.count(AttributTrousseau::service) || requete.count(AttributTrousseau::compte) ||
           requete.count(AttributTrousseau::reference);
}
}  // namespace

struct TrousseauSecret::Liaison {
    gint64 delaiUs;
    gint64 echeanceCommune = 0;  // 0 : chaque opération a la sienne
    gint64 latenceUs = 0;        // la plus lente réponse constatée du service
    GMainContext* contexte = g_main_context_new();
    GDBusConnection* bus = nullptr;
    // La session chiffrée ouverte sur `bus` : son chemin et sa clé.
    std::string session;
    std::unique_ptr<ChiffreSession::CleSession> cle;
    gint64 injoignableJusqua = 0;
    bool sessionRefusee = false;  // le service n'offre pas de session chiffrée

    // Ferme la session sans attendre de réponse ni que l'appel soit écrit : le service ferme
    // de toute façon celles d'un processus qui quitte le bus, mais une carte qui dure ne garde
    // pas la sienne ouverte.
    void fermerSession()
    {
        if (!session.empty() && bus && !g_dbus_connection_is_closed(bus))
            g_dbus_connection_call(bus, nomService, session.c_str(), interfaceSession, "Close", nullptr, nullptr,
                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        session.clear();
        cle.reset();
    }

    ~Liaison()
    {
        fermerSession();
        g_clear_object(&bus);
        g_main_context_unref(contexte);
    }
};

namespace {
// Une opération : le contexte privé devient celui du fil, une échéance borne tous ses
// appels (la sienne, ou celle que borner() a fixée).
class Operation {
public:
    explicit Operation(TrousseauSecret::Liaison& liaison)
        : l_(liaison),
          echeance_(liaison.echeanceCommune ? liaison.echeanceCommune : g_get_monotonic_time() + liaison.delaiUs),
          attente_(echeance_, l_.contexte)
    {
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    bool horsService() const
    {
        const gint64 maintenant = g_get_monotonic_time();
        return maintenant < l_.injoignableJusqua || maintenant >= echeance_;
    }

    // La connexion au bus de session, ou nullptr (statut indisponible).
    GDBusConnection* bus()
    {
        if (l_.bus && !g_dbus_connection_is_closed(l_.bus)) return l_.bus;
        l_.session.clear();  // une session ne vaut que pour sa connexion
        l_.cle.reset();
        g_clear_object(&l_.bus);
        GAsyncResult* resultat = attendre([&](GAsyncReadyCallback rappel, gpointer donnees) {
            g_bus_get(G_BUS_TYPE_SESSION, attente_.annulation(), rappel, donnees);
        });
        if (!resultat) return nullptr;
        GError* erreur = nullptr;
        l_.bus = g_bus_get_finish(resultat, &erreur);
        g_object_unref(resultat);
        g_clear_error(&erreur);
        // Le bus qui se ferme ne doit pas mettre fin au processus.
        if (l_.bus) g_dbus_connection_set_exit_on_close(l_.bus, FALSE);
        return l_.bus;
    }

    // Un appel de méthode au service ; nullptr et statut en cas d'échec.
    // `pendant` travaille pendant que l'appel voyage (le fil de GDBus l'écrit).
    GVariant* appeler(const char* objet, const char* interface, const char* methode, GVariant* parametres,
                      const char* typeReponse, int& statut, const std::function<void()>& pendant = {})
    {
        return envoyer(objet, interface, methode, parametres, typeReponse, echeance_, false, statut, pendant);
    }

    // Un appel qui change le trousseau. Il ne part que si sa réponse peut venir avant
    // l'échéance, à l'allure constatée du service (la plus lente) plus une marge. Sa réponse
    // est attendue jusqu'à l'échéance moins le temps de `relectures` allers-retours, pour
    // relire le trousseau si elle tarde ; s'il ne reste pas ce temps, jusqu'à l'échéance
    // (sa réponse est alors la seule nouvelle possible). Sans réponse à temps, ou si la
    // connexion se perd, le statut est incertain.
    GVariant* ecrire(const char* objet, const char* interface, const char* methode, GVariant* parametres,
                     const char* typeReponse, int relectures, int& statut)
    {
        const gint64 allerRetour = l_.latenceUs + margeAllerRetourUs;
        const gint64 reponseAttendue = g_get_monotonic_time() + allerRetour;
        if (reponseAttendue >= echeance_) {
            if (parametres) g_variant_unref(g_variant_ref_sink(parametres));
            statut = StatutTrousseau::indisponible;
            return nullptr;
        }
        const gint64 avantRelecture = echeance_ - relectures * allerRetour;
        const gint64 limite = avantRelecture >= reponseAttendue ? avantRelecture : echeance_;
        return envoyer(objet, interface, methode, parametres, typeReponse, limite, true, statut);
    }

    // Les éléments visés : ceux de la référence, sinon ceux que la recherche trouve
    // (libres, puis verrouillés). false et statut en cas d'échec.
    bool chercher(const Requete& requete, std::vector<std::string>& libres,
                  std::vector<std::string>& verrouilles, int& statut)
    {
        if (auto ref = requete.find(AttributTrousseau::reference); ref != requete.end()) {
            libres.push_back(ref->second);
            return true;
        }
        GVariant* reponse = appeler(cheminService, interfaceService, "SearchItems",
                                    g_variant_new("(@a{ss})", attributs(requete)), "(aoao)", statut);
        if (!reponse) return false;
        GVariantIter* iterLibres = nullptr;
        GVariantIter* iterVerrouilles = nullptr;
        g_variant_get(reponse, "(aoao)", &iterLibres, &iterVerrouilles);
        const gchar* chemin = nullptr;
        while (g_variant_iter_next(iterLibres, "&o", &chemin)) libres.emplace_back(chemin);
        while (g_variant_iter_next(iterVerrouilles, "&o", &chemin)) verrouilles.emplace_back(chemin);
        g_variant_iter_free(iterLibres);
        g_variant_iter_free(iterVerrouilles);
        g_variant_unref(reponse);
        return true;
    }

    // La session chiffrée ouverte (OpenSession seul : ni propriétés ni mandataire), ou nullptr.
    ChiffreSession::CleSession* session(int& statut)
    {
        if (!l_.session.empty()) return l_.cle.get();
        auto cle = std::make_unique<ChiffreSession::CleSession>();
        if (l_.sessionRefusee || !cle->preparer()) {
            statut = StatutTrousseau::echec;
            return nullptr;
        }
        const auto& publique = cle->publique();
        GVariant* entree = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, publique.data(), publique.size(), 1);
        GVariant* reponse = appeler(cheminService, interfaceService, "OpenSession",
                                    g_variant_new("(sv)", ChiffreSession::algorithme, entree), "(vo)", statut);
        if (!reponse) {
            if (statut == StatutTrousseau::echec && dernierRefus_) {
                // Sa seule autre session ferait passer les valeurs lisibles par tout témoin
                // du bus : refusée avant qu'aucune valeur ne parte.
                noter("trousseau : le service n'offre qu'une session non chiffrée (plain), refusée");
                l_.sessionRefusee = true;
            }
            if (statut == StatutTrousseau::introuvable) statut = StatutTrousseau::echec;
            return nullptr;
        }
        GVariant* sortie = nullptr;
        const gchar* chemin = nullptr;
        g_variant_get(reponse, "(v&o)", &sortie, &chemin);
        bool accepte = false;
        if (g_variant_is_of_type(sortie, G_VARIANT_TYPE_BYTESTRING)) {
            gsize taille = 0;
            const auto* octets = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(sortie, &taille, 1));
            accepte = std::strcmp(chemin, sansInvite) != 0 && cle->accepter({octets, taille});
        }
        if (accepte) {
            l_.session = chemin;
            l_.cle = std::move(cle);
        } else {
            // Une clé publique hors bornes ou une réponse mal formée : la session ne sert pas
            // (une lecture qui échoue ne se note pas).
            if (std::strcmp(chemin, sansInvite) != 0) {
                l_.session = chemin;
                l_.fermerSession();
            }
        }
        g_variant_unref(sortie);
        g_variant_unref(reponse);
        if (!accepte) statut = StatutTrousseau::echec;
        return l_.cle.get();
    }

    // Refuse l'invite qu'une opération demanderait : on ne montre jamais rien.
    void refuserInvite(const char* invite)
    {
        int ignore = 0;
        if (GVariant* r = appeler(invite, interfaceInvite, "Dismiss", nullptr, "()", ignore)) g_variant_unref(r);
    }

private:
    GVariant* envoyer(const char* objet, const char* interface, const char* methode, GVariant* parametres,
                      const char* typeReponse, gint64 limite, bool ecriture, int& statut,
                      const std::function<void()>& pendant = {})
    {
        const gint64 depart = g_get_monotonic_time();
        dernierRefus_ = false;
        GAsyncResult* resultat = attendre(
            [&](GAsyncReadyCallback rappel, gpointer donnees) {
                g_dbus_connection_call(l_.bus, nomService, objet, interface, methode, parametres,
                                       G_VARIANT_TYPE(typeReponse), G_DBUS_CALL_FLAGS_NONE, attente_.resteMs(limite),
                                       attente_.annulation(), rappel, donnees);
                if (pendant) pendant();
            },
            limite, !ecriture || limite >= echeance_);
        constater(depart);
        if (!resultat) {
            statut = ecriture ? StatutTrousseau::incertain : StatutTrousseau::indisponible;
            return nullptr;
        }
        GError* erreur = nullptr;
        GVariant* reponse = g_dbus_connection_call_finish(l_.bus, resultat, &erreur);
        g_object_unref(resultat);
        if (!reponse) {
            dernierRefus_ = estErreurDistante(erreur, "org.freedesktop.DBus.Error.NotSupported");
            statut = ecriture && sansNouvelles(erreur) ? StatutTrousseau::incertain : statutDe(erreur);
            if (statut == StatutTrousseau::indisponible) retenirInjoignable(erreur);
            g_error_free(erreur);
        }
        return reponse;
    }

    // Une réponse (ou son absence) venue après `depart` : le service va au moins à cette allure.
    void constater(gint64 depart) { l_.latenceUs = std::max(l_.latenceUs, g_get_monotonic_time() - depart); }

    void retenirInjoignable(const GError* erreur)
    {
        // Seul un délai dépassé mérite d'être retenu : les autres refus sont immédiats.
        if (g_error_matches(erreur, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
            g_error_matches(erreur, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
            estErreurDistante(erreur, "org.freedesktop.DBus.Error.NoReply") ||
            estErreurDistante(erreur, "org.freedesktop.DBus.Error.TimedOut"))
            l_.injoignableJusqua = g_get_monotonic_time() + dureeVerdictUs;
    }

    // L'opération lancée, attendue sur le contexte privé jusqu'à la limite (l'échéance sans
    // limite) ; nullptr si elle n'a pas rendu la main. Le verdict « injoignable » n'est pas
    // rendu sur la limite avancée d'une écriture (verdict faux) : la relecture qui suit doit
    // pouvoir partir.
    template <typename Lancer>
    GAsyncResult* attendre(Lancer&& lancer, gint64 limite = 0, bool verdict = true)
    {
        GAsyncResult* resultat = attente_.attendre(lancer, limite);
        if (attente_.echue() && verdict) l_.injoignableJusqua = g_get_monotonic_time() + dureeVerdictUs;
        return resultat;
    }

    TrousseauSecret::Liaison& l_;
    bool dernierRefus_ = false;  // le dernier appel a reçu NotSupported
    gint64 echeance_;
    AttenteBornee attente_;  // après l'échéance, qu'elle reprend
};

// L'ouverture commune des opérations : requête valable, service joignable, et pour celles
// qui visent des éléments existants, ceux qu'on peut toucher (les libres). succes, ou le
// statut à rendre tel quel.
int ouvrir(Operation& op, const Requete& requete)
{
    if (!requeteValide(requete)) return StatutTrousseau::parametre;
    if (op.horsService() || !op.bus()) return StatutTrousseau::indisponible;
    return StatutTrousseau::succes;
}

int ouvrir(Operation& op, const Requete& requete, std::vector<std::string>& libres)
{
    int statut = ouvrir(op, requete);
    if (statut != StatutTrousseau::succes) return statut;
    std::vector<std::string> verrouilles;
    if (!op.chercher(requete, libres, verrouilles, statut)) return statut;
    if (libres.empty()) return verrouilles.empty() ? StatutTrousseau::introuvable : StatutTrousseau::verrouille;
    return StatutTrousseau::succes;
}

// Les éléments trouvés et la session chiffrée ; rien (statut dit pourquoi) sinon.
ChiffreSession::CleSession* ouvrirChiffre(Operation& op, const Requete& requete, std::vector<std::string>& libres,
                                          int& statut)
{
    statut = ouvrir(op, requete, libres);
    if (statut != StatutTrousseau::succes) return nullptr;
    return op.session(statut);
}

// La valeur chiffrée pour le service, (oayays) flottante ; nullptr en cas d'échec.
GVariant* valeurChiffree(const std::string& session, ChiffreSession::CleSession& cle, std::string_view donnees)
{
    const ChiffreSession::Cle* k = cle.cle();
    std::vector<std::uint8_t> iv;
    std::vector<std::uint8_t> chiffre;
    if (!k || !ChiffreSession::chiffrer(
                  *k, {reinterpret_cast<const std::uint8_t*>(donnees.data()), donnees.size()}, iv, chiffre))
        return nullptr;
    return g_variant_ref_sink(g_variant_new(
        "(o@ay@ays)", session.c_str(), g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, iv.data(), iv.size(), 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, chiffre.data(), chiffre.size(), 1), typeValeur));
}

// La valeur d'une réponse (oayays) de notre session ; nullopt si elle ne se déchiffre pas.
std::optional<ChiffreSession::OctetsSecrets> valeurClaire(GVariant* secret, const std::string& session,
                                                          ChiffreSession::CleSession& cle)
{
    const gchar* chemin = nullptr;
    GVariant* iv = nullptr;
    GVariant* chiffre = nullptr;
    g_variant_get(secret, "(&o@ay@ays)", &chemin, &iv, &chiffre, nullptr);
    std::optional<ChiffreSession::OctetsSecrets> clair;
    const ChiffreSession::Cle* k = cle.cle();
    if (k && session == chemin) {
        gsize tailleIv = 0;
        gsize tailleChiffre = 0;
        const auto* octetsIv = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(iv, &tailleIv, 1));
        const auto* octets = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(chiffre, &tailleChiffre, 1));
        clair = ChiffreSession::dechiffrer(*k, {octetsIv, tailleIv}, {octets, tailleChiffre});
    }
    g_variant_unref(iv);
    g_variant_unref(chiffre);
    return clair;
}
}  // namespace

TrousseauSecret::TrousseauSecret(double delai) : liaison_(std::make_unique<Liaison>())
{
    liaison_->delaiUs = static_cast<gint64>(delai * G_USEC_PER_SEC);
}

TrousseauSecret::~TrousseauSecret() = default;

void TrousseauSecret::borner(double secondes)
{
    const auto duree = static_cast<gint64>(secondes * G_USEC_PER_SEC);
    liaison_->echeanceCommune = g_get_monotonic_time() + std::max<gint64>(1, duree);
}

void TrousseauSecret::liberer()
{
    liaison_->echeanceCommune = 0;
    liaison_->fermerSession();
}

int TrousseauSecret::copier(const Requete& requete, ElementCopie& resultat)
{
    Operation op(*liaison_);
    std::vector<std::string> libres;
    int statut = StatutTrousseau::echec;
    ChiffreSession::CleSession* cle = ouvrirChiffre(op, requete, libres, statut);
    if (!cle) return statut;
    for (const std::string& chemin : libres) {
        // La clé partagée se calcule pendant que la demande voyage et que le service la sert.
        GVariant* reponse = op.appeler(chemin.c_str(), interfaceElement, "GetSecret",
                                       g_variant_new("(o)", liaison_->session.c_str()), "((oayays))", statut,
                                       [cle] { (void)cle->cle(); });
        if (!reponse) {
            if (statut == StatutTrousseau::introuvable) continue;  // supprimé entre-temps
            return statut;
        }
        GVariant* secret = g_variant_get_child_value(reponse, 0);
        auto valeur = valeurClaire(secret, liaison_->session, *cle);
        g_variant_unref(secret);
        g_variant_unref(reponse);
        if (!valeur) return StatutTrousseau::echec;
        resultat.donnees = std::string(reinterpret_cast<const char*>(valeur->data()), valeur->size());
        resultat.reference = chemin;
        return StatutTrousseau::succes;
    }
    return StatutTrousseau::introuvable;
}

int TrousseauSecret::mettreAJour(const Requete& requete, std::string_view donnees)
{
    Operation op(*liaison_);
    std::vector<std::string> libres;
    int statut = StatutTrousseau::echec;
    ChiffreSession::CleSession* cle = ouvrirChiffre(op, requete, libres, statut);
    if (!cle) return statut;
    GVariant* chiffree = valeurChiffree(liaison_->session, *cle, donnees);
    if (!chiffree) return StatutTrousseau::echec;
    int misAJour = 0;
    for (const std::string& chemin : libres) {
        // Relire : chercher l'élément, puis sa valeur.
        GVariant* reponse = op.ecrire(chemin.c_str(), interfaceElement, "SetSecret",
                                      g_variant_new("(@(oayays))", chiffree), "()", 2, statut);
        if (reponse) {
            g_variant_unref(reponse);
            ++misAJour;
        } else if (statut != StatutTrousseau::introuvable) {
            break;
        }
    }
    g_variant_unref(chiffree);
    if (statut != StatutTrousseau::succes && statut != StatutTrousseau::introuvable) return statut;
    return misAJour > 0 ? StatutTrousseau::succes : StatutTrousseau::introuvable;
}

int TrousseauSecret::ajouter(const Requete& requete, std::string_view donnees, const std::string& libelle)
{
    if (requete.count(AttributTrousseau::reference)) return StatutTrousseau::parametre;
    Operation op(*liaison_);
    int statut = ouvrir(op, requete);
    if (statut != StatutTrousseau::succes) return statut;

    ChiffreSession::CleSession* cle = op.session(statut);
    if (!cle) return statut;
    GVariant* chiffree = valeurChiffree(liaison_->session, *cle, donnees);
    if (!chiffree) return StatutTrousseau::echec;

    GVariantBuilder proprietes;
    g_variant_builder_init(&proprietes, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&proprietes, "{sv}", "org.freedesktop.Secret.Item.Label",
                          g_variant_new_string(libelle.c_str()));
    g_variant_builder_add(&proprietes, "{sv}", "org.freedesktop.Secret.Item.Attributes", attributs(requete));
    // replace = TRUE : deux ajouts concurrents des mêmes attributs laissent un seul élément.
    // Relire : chercher l'élément, puis sa valeur.
    GVariant* reponse = op.ecrire(collectionParDefaut, "org.freedesktop.Secret.Collection", "CreateItem",
                                  g_variant_new("(a{sv}@(oayays)b)", &proprietes, chiffree, TRUE), "(oo)", 2,
                                  statut);
    g_variant_unref(chiffree);
    if (!reponse) return statut == StatutTrousseau::introuvable ? StatutTrousseau::echec : statut;
    const gchar* element = nullptr;
    const gchar* invite = nullptr;
    g_variant_get(reponse, "(&o&o)", &element, &invite);
    int resultat = StatutTrousseau::succes;
    if (std::strcmp(invite, sansInvite) != 0) {
        op.refuserInvite(invite);  // collection verrouillée : il faudrait un déverrouillage
        resultat = StatutTrousseau::verrouille;
    } else if (std::strcmp(element, sansInvite) == 0) {
        resultat = StatutTrousseau::echec;
    }
    g_variant_unref(reponse);
    return resultat;
}

int TrousseauSecret::supprimer(const Requete& requete)
{
    Operation op(*liaison_);
    std::vector<std::string> libres;
    int statut = ouvrir(op, requete, libres);
    if (statut != StatutTrousseau::succes) return statut;

    // Le service traite les appels un à un : de deux suppressions du même élément, la
    // seconde trouve l'objet disparu. C'est ce qui rend la prise d'un ticket unique.
    int supprimes = 0;
    for (const std::string& chemin : libres) {
        // Relire : une recherche qui ne trouve plus rien suffit.
        GVariant* reponse = op.ecrire(chemin.c_str(), interfaceElement, "Delete", nullptr, "(o)", 1, statut);
        if (!reponse) {
            if (statut == StatutTrousseau::introuvable) continue;
            return statut;
        }
        const gchar* invite = nullptr;
        g_variant_get(reponse, "(&o)", &invite);
        const bool demandeInvite = std::strcmp(invite, sansInvite) != 0;
        if (demandeInvite) op.refuserInvite(invite);
        g_variant_unref(reponse);
        if (demandeInvite) return StatutTrousseau::verrouille;
        ++supprimes;
    }
    return supprimes > 0 ? StatutTrousseau::succes : StatutTrousseau::introuvable;
}
