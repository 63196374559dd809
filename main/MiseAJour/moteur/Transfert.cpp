/*
 * Fetches one address with libcurl and streams its bytes to a callback, following redirections in
 * its own loop. Each hop goes through the address rules again, gets a new curl handle and shares a
 * single deadline and the same starting origin. The write callback enforces the size limit and
 * notes why it stopped, which the loop reads before the curl code. The address helpers also serve
 * callers that check or resolve an address without transferring.
 */
#include "MiseAJour/moteur/Transfert.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace Transfert {
namespace {

struct Adresse {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url{curl_url(), curl_url_cleanup};

    // Copies the part and frees libcurl's string; nullopt when the address lacks that part.
    std::optional<std::string> partie(CURLUPart quelle) const
    {
        char* texte = nullptr;
        if (curl_url_get(url.get(), quelle, &texte, 0) != CURLUE_OK) return std::nullopt;
        std::string resultat(texte);
        curl_free(texte);
        return resultat;
    }
};

bool boucleLocale(const std::string& hote)
{
    // Exact spellings only: another name or address that leads to the same machine is not
    // recognised. libcurl gives an IPv6 host with its brackets.
    return hote == "127.0.0.1" || hote == "localhost" || hote == "[::1]";
}

struct Reception {
    const std::function<bool(const char*, size_t)>* recevoir;
    std::uint64_t recu = 0;
    std::uint64_t borne = 0;
    bool tropLong = false;
    bool refusee = false;
};

size_t ecrire(char* donnees, size_t, size_t n, void* pointeur)
{
    auto& r = *static_cast<Reception*>(pointeur);
    // Tested before delivery, so the receiver never gets a byte past the limit: with 1230000
    // received out of 1234567, a block of 16384 is refused whole.
    if (r.recu + n > r.borne) {
        r.tropLong = true;
        // Returning less than n makes curl abort with a write error. The flag tells this case from
        // a receiver that refused.
        return 0;
    }
    r.recu += n;
    if (!(*r.recevoir)(donnees, n)) {
        r.refusee = true;
        return 0;
    }
    return n;
}

std::string decrire(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT: return "connexion impossible";
    case CURLE_COULDNT_RESOLVE_HOST: return "hôte introuvable";
    case CURLE_OPERATION_TIMEDOUT: return "délai dépassé";
    case CURLE_FILE_COULDNT_READ_FILE: return "fichier introuvable";
    case CURLE_PARTIAL_FILE: return "transfert interrompu";
    case CURLE_GOT_NOTHING: return "réponse vide";
    case CURLE_PEER_FAILED_VERIFICATION: return "certificat refusé";
    case CURLE_SSL_CONNECT_ERROR: return "échec de la connexion TLS";
    case CURLE_UNSUPPORTED_PROTOCOL: return "protocole refusé";
    default: return curl_easy_strerror(code);
    }
}

}  // namespace

bool surLaBoucleLocale(const std::string& adresse)
{
    Adresse a;
    // An unreadable origin counts as remote, the stricter answer.
    if (curl_url_set(a.url.get(), CURLUPART_URL, adresse.c_str(), 0) != CURLUE_OK) return false;
    return boucleLocale(a.partie(CURLUPART_HOST).value_or(""));
}

std::optional<std::string> adresseRefusee(const std::string& adresse, bool fichierPermis,
                                          const std::string& origine)
{
    if (auto raison = adresseRefusee(adresse, fichierPermis)) return raison;
    // Une adresse distante ne mène jamais vers un service local de la machine.
    if (!origine.empty() && adresse.rfind("http:", 0) == 0 && !surLaBoucleLocale(origine))
        return std::string("http: local depuis une adresse distante");
    return std::nullopt;
}

std::optional<std::string> adresseRefusee(const std::string& adresse, bool fichierPermis)
{
    Adresse a;
    if (curl_url_set(a.url.get(), CURLUPART_URL, adresse.c_str(), 0) != CURLUE_OK) return "adresse illisible";
    const auto schema = a.partie(CURLUPART_SCHEME).value_or("");
    if (schema == "https") return std::nullopt;
    if (schema == "file") {
        if (fichierPermis) return std::nullopt;
        return "file: non permis ici";
    }
    if (schema == "http") {
        if (boucleLocale(a.partie(CURLUPART_HOST).value_or(""))) return std::nullopt;
        return "http: hors de la boucle locale";
    }
    return "protocole " + schema + ": non permis";
}

std::optional<std::string> resoudre(const std::string& base, const std::string& adresse)
{
    Adresse a;
    if (curl_url_set(a.url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // Setting a second URL on the same handle resolves it against the first; an absolute one
    // replaces it.
    if (curl_url_set(a.url.get(), CURLUPART_URL, adresse.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return a.partie(CURLUPART_URL);
}

// recevoir may already have been given bytes when this fails, so the caller must discard them
// unless the issue is reussi.
Resultat transferer(const std::string& adresse, bool fichierPermis, std::uint64_t borne, long delaiTotal,
                    const std::function<bool(const char*, size_t)>& recevoir,
                    const std::function<bool()>& recommencer, const std::string& origine)
{
    using Horloge = std::chrono::steady_clock;
    const auto echeance = Horloge::now() + std::chrono::seconds(delaiTotal);  // pour tous les sauts
    // Fixed for the whole chain, so a redirection cannot change the origin by which later hops are
    // judged.
    const std::string& source = origine.empty() ? adresse : origine;
    std::string courante = adresse;
    bool fichier = fichierPermis;
    for (int redirections = 0;; ++redirections) {
        if (auto raison = adresseRefusee(courante, fichier, source))
            return {Issue::refuse, "adresse refusée (" + *raison + ")", courante};
        const long reste = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(echeance - Horloge::now()).count());
        // Needed before the options below, because curl takes a timeout of 0 as no limit.
        if (reste <= 0) return {Issue::echoue, decrire(CURLE_OPERATION_TIMEDOUT), courante};
        Adresse a;
        curl_url_set(a.url.get(), CURLUPART_URL, courante.c_str(), 0);
        const std::string schema = a.partie(CURLUPART_SCHEME).value_or("");

        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), curl_easy_cleanup);
        if (!c) return {Issue::echoue, "libcurl indisponible", courante};
        Reception reception{&recevoir, 0, borne};
        curl_easy_setopt(c.get(), CURLOPT_URL, courante.c_str());
        curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, schema.c_str());
        // Left to the loop, so that each new address passes adresseRefusee before any connection.
        curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its timeouts, as needed when transfers run outside
        // the main thread.
        curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
        // With 90 s in all and 20 s already spent, the connection gets 10 s and the transfer 70 s;
        // with 4 s left, both get 4 s.
        curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, std::min(delaiConnexion * 1000, reste));
        curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, reste);
        // Lets curl stop early when the size is known in advance; ecrire covers the case where it
        // is not.
        curl_easy_setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(borne));
        curl_easy_setopt(c.get(), CURLOPT_USERAGENT, "Pavoix");
        curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, ecrire);
        curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &reception);
        const CURLcode code = curl_easy_perform(c.get());

        // The flags are read before the code, since both kinds of stop in ecrire reach here as the
        // same curl error.
        if (reception.tropLong || code == CURLE_FILESIZE_EXCEEDED) return {Issue::tropLong, "trop long", courante};
        if (reception.refusee) return {Issue::echoue, "écriture impossible", courante};
        if (code != CURLE_OK) return {Issue::echoue, decrire(code), courante};
        // A file: transfer has no HTTP status, so it must return before the test for 200.
        if (schema == "file") return {Issue::reussi, {}, courante};

        long statut = 0;
        curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &statut);
        if (statut >= 300 && statut < 400) {
            char* suivante = nullptr;
            curl_easy_getinfo(c.get(), CURLINFO_REDIRECT_URL, &suivante);
            if (!suivante) return {Issue::echoue, "redirection sans adresse", courante};
            // The counter starts at 0: five redirections are followed, and a sixth redirect
            // response ends in failure.
            if (redirections >= redirectionsMaximales) return {Issue::echoue, "trop de redirections", courante};
            // Copied at once, because the string belongs to the curl handle, which is destroyed at
            // the end of this turn.
            courante = suivante;
            fichier = false;
            // The body of the redirect response has already gone to recevoir and must be wiped
            // before the next hop.
            if (!recommencer()) return {Issue::echoue, "écriture impossible", courante};
            continue;
        }
        if (statut != 200) return {Issue::echoue, "réponse HTTP " + std::to_string(statut), courante};
        return {Issue::reussi, {}, courante};
    }
}

}  // namespace Transfert
