// Les verbes de la carte à l'écran : prouver sans ticket en attente, essai (sans --code) et
// rideau. Le module de la carte (GTK) n'est ouvert qu'ici ; l'issue de la carte revient à
// l'unique repondre() du processus.
#include "main/Verbes.h"
#include "main/ModuleCarte.h"
#include "Lancement/Signaux.h"
#include "Plateforme/Plateforme.h"
#include "Socle/Emplacements.h"
#include "Socle/Journal.h"
#include "Socle/Options.h"
#include "Trousseau/Trousseau.h"

#include <algorithm>
#include <string>

namespace {
enum class Issue { essai, prouver, rideau };

// L'issue attendue et la plateforme, pour l'étape finale appelée par le module.
Issue issue = Issue::essai;
Plateforme* plateformeFin = nullptr;

void finCarte(int succes, const char* message)
{
    if (issue == Issue::rideau) repondre({"", true});  // fermé ou échu : statut 0, sans réponse
    if (!succes) repondre({std::string("ERREUR ") + (message ? message : ""), false});
    if (issue == Issue::essai) repondre({"OK", true});
    Trousseau trousseau(plateformeFin->trousseau(), plateformeFin->hasard());
    const auto jeton = trousseau.lireJeton();
    if (!jeton) repondre({"ERREUR absent", false});
    repondre({"OK " + *jeton, true});
}

Reponse montrerCarte(const Options& options, Plateforme& plateforme, Issue quelle)
{
    const auto fenetre = symboleCarte<FonctionCarte>("pavoix_carte_fenetre");
    if (!fenetre) return {"", false};
    issue = quelle;
    plateformeFin = &plateforme;
    const auto prenom = options.option("--prenom");
    const auto duree = optionNombre("--duree", options.liste);
    const std::string raison = quelle == Issue::rideau ? "" : raisonLibre(options.liste);
    DemandeCarte demande{};
    demande.prenom = prenom ? prenom->c_str() : nullptr;
    demande.raison = raison.c_str();
    demande.aDuree = duree ? 1 : 0;
    demande.duree = duree.value_or(0);
    demande.rideau = quelle == Issue::rideau ? 1 : 0;
    demande.aRelais = quelle == Issue::rideau ? 0 : 1;
    demande.relais = quelle == Issue::prouver ? 60.0 : 2.5;
    demande.delaiArmement = options.delaiArmement ? options.delaiArmement->c_str() : nullptr;
    demande.codeAutomatique = options.codeAutomatique ? options.codeAutomatique->c_str() : nullptr;
    demande.fin = finCarte;
    fenetre(&plateforme, &demande);  // ne revient que sans écran
    return {"", false};
}
}  // namespace

Reponse verbeProuver(const Options& options, Plateforme& plateforme)
{
    Signaux::Contexte c{plateforme.avis(), plateforme.boucle()};
    Trousseau trousseau(plateforme.trousseau(), plateforme.hasard());
    if (auto reponse = Signaux::prouverParTicket(c, trousseau, plateforme.preferences(), options.option("--prenom")))
        return *reponse;
    return montrerCarte(options, plateforme, Issue::prouver);
}

Reponse verbeEssai(const Options& options, Plateforme& plateforme)
{
    if (std::ranges::find(options.liste, "--code") != options.liste.end()) return essaiParCode(options, plateforme);
    return montrerCarte(options, plateforme, Issue::essai);
}

Reponse verbeRideau(const Options& options, Plateforme& plateforme)
{
    return montrerCarte(options, plateforme, Issue::rideau);
}
