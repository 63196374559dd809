/*
 * Drives updates through a module loaded at run time and reached by C functions. The controller
 * reads its settings from the package information, has the module validate them in demarrer, then
 * starts the check in verifierEnFond. The module reports through callbacks on its own thread; each
 * copies its arguments and queues a task that informs the delegate on the main thread. A prepared
 * update is installed later, when the application quits.
 */
#include "Plateforme/linux/CadreMiseAJourModule.h"

#include "Plateforme/ModuleMaj.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/InfoPaquet.h"
#include "Plateforme/linux/InstallationMaj.h"
#include "Socle/Constantes.h"
#include "Socle/Emplacements.h"
#include "Socle/Journal.h"
#include "Socle/Processus.h"

#include <glib.h>

#include <filesystem>

namespace {

// Holds references only, so the loop, the package information and the delegate must outlive it.
// The queued tasks also keep a bare pointer to the controller, which must still exist when the
// main loop runs them.
class ControleurModule final : public ControleurMiseAJour {
public:
    ControleurModule(Boucle& boucle, const InfoPaquet& info, DelegueMiseAJour& delegue)
        : boucle_(boucle), info_(info), delegue_(delegue)
    {
    }

    // Returns nothing on success, or the text of the reason. It must come before verifierEnFond,
    // which needs the function pointer and the strings set here.
    std::optional<std::string> demarrer() override
    {
        // A missing key becomes an empty string, so the module gets a valid pointer and it is for
        // its validation to accept or refuse the value.
        flux_ = info_.valeur(InfoPaquet::cleFlux).value_or("");
        cle_ = info_.valeur(InfoPaquet::cleClePublique).value_or("");
        version_ = info_.valeur(InfoPaquet::cleVersion).value_or("");
        preparation_ = CadreMiseAJourModule::dossierPreparation();
        void* module = ouvrirModule(CadreMiseAJourModule::nomModule);
        if (!module) return std::string("module ") + CadreMiseAJourModule::nomModule + " introuvable";
        auto valider = reinterpret_cast<PavoixMajValider>(symboleModule(module, "pavoix_maj_valider"));
        verifier_ = reinterpret_cast<PavoixMajVerifier>(symboleModule(module, "pavoix_maj_verifier"));
        // Both symbols are required before either is called; a module that has only one of them is
        // refused.
        if (!valider || !verifier_) return std::string("module sans interface de mise à jour");
        const auto d = demande();
        // Zeroed so that the buffer is a valid, empty text even when the module fails without
        // writing a message.
        char erreur[256] = {};
        if (valider(&d, erreur, sizeof erreur) != 0) return std::string(erreur);
        return std::nullopt;
    }

    void verifierEnFond() override
    {
        // The order follows the fields of the structure, and several callbacks have the same
        // signature, so swapping two of them could still compile. The first value comes back as
        // the context that lui converts.
        const PavoixMajRappels rappels{this, noterDuModule, trouvee, aucune, prete, echecTelechargement, abandon};
        const auto d = demande();
        char erreur[256] = {};
        if (!verifier_ || verifier_(&d, &rappels, erreur, sizeof erreur) != 0) {
            // La vérification n'a pas pu partir : c'est un abandon comme un autre.
            const std::string description = verifier_ ? erreur : "module non démarré";
            boucle_.surPrincipal([this, description] {
                delegue_.cycleAbandonne({PAVOIX_MAJ_DOMAINE, PAVOIX_MAJ_PREPARATION, description});
            });
        }
    }

private:
    // The pointers lead into the members and not into copies, so the strings must stay unchanged
    // while the module uses the request.
    PavoixMajDemande demande() const
    {
        return {PAVOIX_MAJ_ABI, flux_.c_str(), cle_.c_str(), version_.c_str(), preparation_.c_str()};
    }

    static ControleurModule& lui(void* contexte) { return *static_cast<ControleurModule*>(contexte); }
    // Building a std::string from a null pointer is undefined, so null becomes an empty text.
    static std::string texte(const char* t) { return t ? t : ""; }

    // Rappels du fil du module : copier, puis remettre au fil principal.
    static void noterDuModule(void*, const char* message) { noter(texte(message)); }

    static void trouvee(void* c, const char* affichee, const char* version)
    {
        auto& moi = lui(c);
        ElementMiseAJour e{texte(affichee), texte(version)};
        moi.boucle_.surPrincipal([&moi, e] { moi.delegue_.valideTrouvee(e); });
    }

    static void aucune(void* c, long code, const char* description)
    {
        auto& moi = lui(c);
        ErreurMiseAJour e{PAVOIX_MAJ_DOMAINE, code, texte(description)};
        moi.boucle_.surPrincipal([&moi, e] { moi.delegue_.aucuneTrouvee(e); });
    }

    static void prete(void* c, const char* affichee, const char* version, const char* dossier)
    {
        auto& moi = lui(c);
        ElementMiseAJour e{texte(affichee), texte(version)};
        // The path is taken here, on the module's thread, since its pointer may not be valid once
        // the callback returns.
        std::string arbre = texte(dossier);
        moi.boucle_.surPrincipal([&moi, e, arbre] {
            // Captures copies and not the controller, and calls a static function, so it can still
            // run at exit after the controller is destroyed. If the delegate answers false, it has
            // not taken charge of the installation, and the same action goes to avantLaFin.
            auto installer = [e, arbre] { installerPreparation(e, arbre); };
            if (!moi.delegue_.installeraEnQuittant(e, installer)) avantLaFin(installer);
        });
    }

    static void echecTelechargement(void* c, const char* affichee, const char* version, long code,
                                    const char* description)
    {
        auto& moi = lui(c);
        ElementMiseAJour e{texte(affichee), texte(version)};
        ErreurMiseAJour erreur{PAVOIX_MAJ_DOMAINE, code, texte(description)};
        moi.boucle_.surPrincipal([&moi, e, erreur] { moi.delegue_.telechargementEchoue(e, erreur); });
    }

    static void abandon(void* c, long code, const char* description)
    {
        auto& moi = lui(c);
        ErreurMiseAJour e{PAVOIX_MAJ_DOMAINE, code, texte(description)};
        moi.boucle_.surPrincipal([&moi, e] { moi.delegue_.cycleAbandonne(e); });
    }

    static void installerPreparation(const ElementMiseAJour& e, const std::string& arbre)
    {
        const std::string version = e.versionAffichee + " (" + e.version + ")";
        // A value here is the reason for the failure; an empty result means success.
        if (auto echec = InstallationMaj::installer(arbre, InstallationMaj::ciblesDuProcessus()))
            noter("mise à jour : version " + version + " non installée, " + *echec);
        else
            noter("mise à jour : version " + version + " installée");
        std::error_code ignoree;
        // The prepared tree goes away after a failure as well as after a success. The error_code
        // form keeps a failed removal from throwing during shutdown.
        std::filesystem::remove_all(arbre, ignoree);
    }

    Boucle& boucle_;
    const InfoPaquet& info_;
    DelegueMiseAJour& delegue_;
    PavoixMajVerifier verifier_ = nullptr;
    std::string flux_, cle_, version_, preparation_;
};

}  // namespace

CadreMiseAJourModule::CadreMiseAJourModule(Boucle& boucle, const InfoPaquet& info) : boucle_(boucle), info_(info) {}

std::string CadreMiseAJourModule::nom() const { return "libpavoix-maj"; }

std::string CadreMiseAJourModule::domaine() const { return PAVOIX_MAJ_DOMAINE; }

std::unique_ptr<ControleurMiseAJour> CadreMiseAJourModule::creerControleur(DelegueMiseAJour& delegue)
{
    return std::make_unique<ControleurModule>(boucle_, info_, delegue);
}

// Static, so the location can be known without a controller. It lies in the user's cache folder,
// in a subfolder of the service's own.
std::string CadreMiseAJourModule::dossierPreparation()
{
    return std::string(g_get_user_cache_dir()) + "/" + Constantes::service + "/maj";
}
