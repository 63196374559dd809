#include "Plateforme/linux/Differe.h"

#include "Socle/Journal.h"

#include <dlfcn.h>

#include <string>

namespace {
// dlopen global, puis recherche par l'ordre du processus (RTLD_DEFAULT).
template <typename Fonctions, typename Resoudre>
const Fonctions* charger(const char* bibliotheque, Resoudre resoudre)
{
    if (!::dlopen(bibliotheque, RTLD_NOW | RTLD_GLOBAL)) {
        const char* erreur = ::dlerror();
        noter(std::string("bibliothèque ") + bibliotheque + " introuvable : " + (erreur ? erreur : "?"));
        return nullptr;
    }
    static Fonctions f{};
    bool complet = true;
    auto prendre = [&](auto& pointeur, const char* nom) {
        pointeur = reinterpret_cast<std::remove_reference_t<decltype(pointeur)>>(::dlsym(RTLD_DEFAULT, nom));
        if (!pointeur) complet = false;
    };
    resoudre(f, prendre);
    if (!complet) {
        noter(std::string("bibliothèque ") + bibliotheque + " incomplète");
        return nullptr;
    }
    return &f;
}
}  // namespace

const FonctionsPam* fonctionsPam()
{
    static const FonctionsPam* f = charger<FonctionsPam>("libpam.so.0", [](auto& f, auto& prendre) {
        prendre(f.start, "pam_start");
        prendre(f.end, "pam_end");
        prendre(f.authenticate, "pam_authenticate");
        prendre(f.acctMgmt, "pam_acct_mgmt");
    });
    return f;
}

const FonctionsSecret* fonctionsSecret()
{
    static const FonctionsSecret* f = charger<FonctionsSecret>("libsecret-1.so.0", [](auto& f, auto& prendre) {
        prendre(f.serviceType, "secret_service_get_type");
        prendre(f.serviceOpen, "secret_service_open");
        prendre(f.serviceOpenFinish, "secret_service_open_finish");
        prendre(f.cheminSession, "secret_service_get_session_dbus_path");
        prendre(f.algorithmesSession, "secret_service_get_session_algorithms");
        prendre(f.encoder, "secret_service_encode_dbus_secret");
        prendre(f.decoder, "secret_service_decode_dbus_secret");
        prendre(f.valeurNouvelle, "secret_value_new");
        prendre(f.valeurLire, "secret_value_get");
        prendre(f.valeurLiberer, "secret_value_unref");
    });
    return f;
}
