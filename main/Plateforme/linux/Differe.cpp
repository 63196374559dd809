/*
 * Opens shared libraries at run time and fills tables of function pointers from them. Both public
 * functions go through charger(), which yields a complete table or nullptr. They keep its result
 * in a local static, so the work is done on the first call, under C++'s thread-safe
 * initialisation, and a failure is remembered rather than retried.
 */
#include "Plateforme/linux/Differe.h"

#include "Socle/Journal.h"

#include <dlfcn.h>

#include <initializer_list>
#include <iterator>
#include <string>

namespace {
// dlopen global (une ligne de journal en cas d'échec).
bool ouvrir(const char* bibliotheque)
{
    // RTLD_GLOBAL lets the RTLD_DEFAULT lookups find these symbols. The handle is dropped without
    // dlclose, so the code behind the pointers stays loaded.
    if (::dlopen(bibliotheque, RTLD_NOW | RTLD_GLOBAL)) return true;
    const char* erreur = ::dlerror();
    noter(std::string("bibliothèque ") + bibliotheque + " introuvable : " + (erreur ? erreur : "?"));
    return false;
}

// Les bibliothèques ouvertes, puis chaque fonction cherchée par l'ordre du processus
// (RTLD_DEFAULT).
template <typename Fonctions, typename Resoudre>
const Fonctions* charger(std::initializer_list<const char*> bibliotheques, Resoudre resoudre)
{
    for (const char* bibliotheque : bibliotheques)
        if (!ouvrir(bibliotheque)) return nullptr;
    // Each caller passes its own lambda type, hence gets its own instantiation and its own table.
    static Fonctions f{};
    bool complet = true;
    auto prendre = [&](auto& pointeur, const char* nom) {
        pointeur = reinterpret_cast<std::remove_reference_t<decltype(pointeur)>>(::dlsym(RTLD_DEFAULT, nom));
        // A missing name does not stop the lookups but condemns the whole table, so callers test
        // one pointer instead of each field.
        if (!pointeur) complet = false;
    };
    resoudre(f, prendre);
    if (!complet) {
        noter(std::string("bibliothèque ") + *std::rbegin(bibliotheques) + " incomplète");
        return nullptr;
    }
    return &f;
}
}  // namespace

const FonctionsPam* fonctionsPam()
{
    static const FonctionsPam* f = charger<FonctionsPam>({"libpam.so.0"}, [](auto& f, auto& prendre) {
        prendre(f.start, "pam_start");
        prendre(f.end, "pam_end");
        prendre(f.authenticate, "pam_authenticate");
        prendre(f.acctMgmt, "pam_acct_mgmt");
    });
    return f;
}

const FonctionsChiffre* fonctionsChiffre()
{
    static const FonctionsChiffre* f =
        charger<FonctionsChiffre>({"libgmp.so.10", "libnettle.so.8"}, [](auto& f, auto& prendre) {
            // These are the exported symbols, which the GMP and nettle headers map from shorter
            // names by macro. The compiler checks neither their spelling nor their match with the
            // field's type: a misspelt name still compiles and makes the whole table nullptr.
            prendre(f.init, "__gmpz_init");
            prendre(f.clear, "__gmpz_clear");
            prendre(f.importer, "__gmpz_import");
            prendre(f.exporter, "__gmpz_export");
            prendre(f.powmSec, "__gmpz_powm_sec");
            prendre(f.cmp, "__gmpz_cmp");
            prendre(f.cmpUi, "__gmpz_cmp_ui");
            prendre(f.subUi, "__gmpz_sub_ui");
            prendre(f.setUi, "__gmpz_set_ui");
            prendre(f.sizeinbase, "__gmpz_sizeinbase");
            prendre(f.hmacCle, "nettle_hmac_sha256_set_key");
            prendre(f.hmacAjouter, "nettle_hmac_sha256_update");
            prendre(f.hmacCondenser, "nettle_hmac_sha256_digest");
            prendre(f.hkdfExtraire, "nettle_hkdf_extract");
            prendre(f.hkdfEtendre, "nettle_hkdf_expand");
            prendre(f.aesCleChiffre, "nettle_aes128_set_encrypt_key");
            prendre(f.aesCleDechiffre, "nettle_aes128_set_decrypt_key");
            prendre(f.aesChiffrer, "nettle_aes128_encrypt");
            prendre(f.aesDechiffrer, "nettle_aes128_decrypt");
            prendre(f.cbcChiffrer, "nettle_cbc_encrypt");
            prendre(f.cbcDechiffrer, "nettle_cbc_decrypt");
        });
    return f;
}
