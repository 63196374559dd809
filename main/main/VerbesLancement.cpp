// Le lancement (verbe « lancer », ou aucun verbe) et l'essai du code (essai --code) : les
// services du lancement pris de la plateforme. Aucune ligne de réponse ; le flux termine le
// processus. Le module de la carte (GTK) n'est ouvert qu'au premier service qui le demande
// (touche Alt, alerte, carte) : l'ouverture simple d'un FileMaker déjà lancé ne le paie pas.
#include "main/Verbes.h"
#include "Carte/FenetreCarte.h"
#include "main/ModuleCarte.h"
#include "Lancement/Lancer.h"
#include "Lancement/LancerCarte.h"
#include "Lancement/Signaux.h"
#include "MiseAJour/MiseAJour.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/Plateforme.h"
#include "Plateforme/linux/CadreMiseAJourModule.h"
#include "Plateforme/linux/PlaceFichier.h"
#include "Plateforme/linux/SignauxArret.h"
#include "Socle/Emplacements.h"
#include "Socle/Enfant.h"
#include "Socle/Journal.h"
#include "Socle/Options.h"
#include "Trousseau/Trousseau.h"

#include <string>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Période de la récolte d'un outil lancé : un fils fini ne reste pas zombie.
constexpr double periodeRecolte = 0.5;

// La vérification de mise à jour : son module (libcurl, OpenSSL : des dizaines de
// millisecondes) se charge sur un fil de fond ; seul le départ de la vérification revient au
// fil principal. Le flux ne la demande qu'après la première image de la carte.
Plateforme* plateformeMaj = nullptr;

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

// Ce que le flux remet à la première image de la carte. Le module appelle apresCarte par un
// pointeur de fonction C, d'où cet état du processus.
std::vector<std::function<void()>> apresPremiereImage;

void apresCarte()
{
    auto attente = std::move(apresPremiereImage);
    apresPremiereImage.clear();
    for (auto& f : attente) f();
}

// La fin du flux quand le serveur X est perdu : le module l'appelle par un pointeur de fonction C.
std::function<void()> surEcranPerdu;

void ecranPerdu()
{
    if (surEcranPerdu) surEcranPerdu();
}

// Le jeton lu sur un fil de fond, sous sa séance, pendant que le fil principal prépare la
// carte (module, écran, touche Alt). Un fil qui ne peut partir : la lecture sur place.
std::function<Trousseau::Lecture()> lireJetonEnFond(Trousseau& trousseau)
{
    try {
        auto lecture = std::make_shared<std::future<Trousseau::Lecture>>(std::async(std::launch::async, [&trousseau] {
            Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
            return trousseau.lectureJeton();
        }));
        return [lecture] { return lecture->get(); };
    } catch (const std::system_error&) {
        return {};
    }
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
        [] { demarrerMiseAJour(); },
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
        [](std::function<void()> f) { apresPremiereImage.push_back(std::move(f)); },
        [](std::function<void(const std::string&)> f) { surSignauxArret(std::move(f)); },
        [](std::function<void()> f) {
            surEcranPerdu = std::move(f);
            if (auto perte = symboleCarte<FonctionPerteEcran>("pavoix_carte_perte_ecran")) (void)perte(ecranPerdu);
        },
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
    // Tenue jusqu'à la fin du processus (le noyau la rend à sa mort).
    static PlaceFichier place;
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
        [&trousseau] { return lireJetonEnFond(trousseau); },
        &place,
        [&plateforme] {
            Signaux::Contexte contexte{plateforme.avis(), plateforme.boucle()};
            Signaux::prevenir(contexte, avisPremierPlan);
        },
        [&plateforme] {
            if (const auto preparer = symboleCarte<FonctionPreparer>("pavoix_carte_preparer")) (void)preparer(&plateforme);
        },
    };
    // Le module de la carte se charge pendant que le trousseau répond : sa lecture part
    // avant la touche Alt, qui ouvre le module et l'écran.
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
