// Le lancement (verbe « lancer », ou aucun verbe) et l'essai du code (essai --code) : les
// services du lancement pris de la plateforme. Aucune ligne de réponse ; le flux termine le
// processus. Le module de la carte (GTK) n'est ouvert qu'au premier service qui le demande
// (touche Alt, alerte, carte) : l'ouverture simple d'un FileMaker déjà lancé ne le paie pas.
#include "main/Verbes.h"
#include "Carte/FenetreCarte.h"
#include "Carte/Module.h"
#include "Lancement/Lancer.h"
#include "Lancement/LancerCarte.h"
#include "MiseAJour/MiseAJour.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/Plateforme.h"
#include "Plateforme/linux/CadreMiseAJourModule.h"
#include "Socle/Emplacements.h"
#include "Socle/Enfant.h"
#include "Socle/Journal.h"
#include "Socle/Options.h"
#include "Trousseau/Trousseau.h"

#include <string>
#include <thread>

namespace {
// Période de la récolte d'un outil lancé : un fils fini ne reste pas zombie.
constexpr double periodeRecolte = 0.5;

void* moduleCarte()
{
    static void* module = ouvrirModule(nomModuleCarte);
    return module;
}

template <typename Fonction>
Fonction symboleCarte(const char* nom)
{
    void* module = moduleCarte();
    auto f = reinterpret_cast<Fonction>(symboleModule(module, nom));
    if (module && !f) noter(std::string("module ") + nomModuleCarte + " incomplet");
    return f;
}

// La vérification de mise à jour ne retarde jamais la carte : elle attend sa première image,
// et son module (libcurl, OpenSSL : des dizaines de millisecondes) se charge sur un fil de
// fond ; seul le départ de la vérification revient au fil principal. L'appel vient du module
// par un pointeur de fonction C, d'où cet état du processus.
Plateforme* plateformeMaj = nullptr;
bool miseAJourDemandee = false;
bool carteMontree = false;

void verifierMiseAJour()
{
    static MiseAJour miseAJour(plateformeMaj->cadreMiseAJour(), plateformeMaj->infoPaquet());
    miseAJour.verifier();
}

void demarrerMiseAJour()
{
    static bool demarree = false;
    if (demarree) return;
    demarree = true;
    Boucle& boucle = plateformeMaj->boucle();
    std::thread([&boucle] {
        prechargerModule(CadreMiseAJourModule::nomModule);
        boucle.surPrincipal(verifierMiseAJour);
    }).detach();
}

void apresCarte()
{
    carteMontree = true;
    if (miseAJourDemandee) demarrerMiseAJour();
}

ServicesLancement servicesLancement(const Options& options, Plateforme& plateforme, Trousseau& trousseau)
{
    plateformeMaj = &plateforme;
    Boucle& boucle = plateforme.boucle();
    return ServicesLancement{
        boucle,
        plateforme.avis(),
        plateforme.fileMaker(),
        trousseau,
        plateforme.preferences(),
        [] {
            miseAJourDemandee = true;
            if (carteMontree) demarrerMiseAJour();
        },
        [] { return executablePropre(); },
        [&boucle](const std::string& chemin, const std::vector<std::string>& arguments) {
            const pid_t pid = lancerOutil(chemin, arguments);
            if (pid > 0) boucle.repeter(periodeRecolte, [pid] { return !enfantFini(pid); });
            return pid;
        },
        [&options, &plateforme](ParametresFenetre parametres) {
            const Fin fin = parametres.fin;
            if (auto carte = symboleCarte<FonctionLancement>("pavoix_carte_lancement")) {
                const auto& delai = options.delaiArmement;
                const auto& code = options.codeAutomatique;
                carte(&plateforme, &parametres, delai ? delai->c_str() : nullptr, code ? code->c_str() : nullptr,
                      apresCarte);
            }
            // Revenu : pas d'écran ou pas de module (le journal a dit pourquoi). L'étape finale
            // du flux finit en échec (un FileMaker prélancé est prié de quitter).
            if (fin) fin(false, "");
            terminer(1);
        },
        [](int statut) { terminer(statut); },
    };
}

Trousseau& trousseauDuProcessus(Plateforme& plateforme)
{
    static Trousseau trousseau(plateforme.trousseau(), plateforme.hasard());
    return trousseau;
}
}  // namespace

Reponse verbeLancer(const Options& options, Plateforme& plateforme)
{
    Trousseau& trousseau = trousseauDuProcessus(plateforme);
    ServicesLancer services{
        plateforme.fileMaker(),
        trousseau,
        plateforme.preferences(),
        [] {
            const auto altTenue = symboleCarte<FonctionToucheAlt>("pavoix_carte_alt_tenue");
            return altTenue && altTenue() != 0;
        },
        [](const std::string& titre, const std::string& texte) {
            if (const auto alerte = symboleCarte<FonctionAlerte>("pavoix_carte_alerte"))
                alerte(titre.c_str(), texte.c_str());
        },
        [&](DemandeLancement demande) { lancerCarte(servicesLancement(options, plateforme, trousseau), demande); },
        [](int statut) { terminer(statut); },
    };
    lancer(services);
    return {"", false};  // le flux termine le processus ; s'il revenait : échec, sans réponse
}

Reponse essaiParCode(const Options& options, Plateforme& plateforme)
{
    DemandeLancement demande;
    demande.parCode = true;
    demande.duree = optionNombre("--duree", options.liste);
    lancerCarte(servicesLancement(options, plateforme, trousseauDuProcessus(plateforme)), demande);
    return {"", false};
}
