// Les verbes de la carte à l'écran : prouver sans ticket en attente, essai (sans --code) et
// rideau. Le module de la carte (GTK) n'est ouvert qu'ici ; l'issue de la carte revient à
// l'unique repondre() du processus. Sans carte (pas de module, pas d'écran), prouver et
// essai répondent "ERREUR annule" (le journal dit pourquoi) ; rideau finit en 1, sans ligne.
#include "main/Verbes.h"
#include "main/ModuleCarte.h"
#include "Lancement/Signaux.h"
#include "Plateforme/CentreAvis.h"
#include "Plateforme/Plateforme.h"
#include "Socle/Emplacements.h"
#include "Socle/Journal.h"
#include "Socle/NomsAvis.h"
#include "Socle/Options.h"
#include "Trousseau/Trousseau.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {
enum class Issue { essai, prouver, rideau };

// L'issue attendue et la plateforme, pour l'étape finale appelée par le module.
Issue issue = Issue::essai;
Plateforme* plateformeFin = nullptr;
// prouver : la réponse d'un succès, lue avant que l'écran ne passe au relais.
std::optional<Reponse> reponsePreparee;

Reponse reponseDuJeton()
{
    Trousseau trousseau(plateformeFin->trousseau(), plateformeFin->hasard());
    Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
    const auto jeton = trousseau.lectureJeton();
    // Un trousseau qui ne répond pas ne dit pas que le jeton manque.
    if (jeton.echec) return {"ERREUR trousseau", false};
    if (!jeton.texte) return {"ERREUR absent", false};
    return {"OK " + *jeton.texte, true};
}

int avantRelais()
{
    if (issue != Issue::prouver) return 1;
    reponsePreparee = reponseDuJeton();
    return reponsePreparee->succes ? 1 : 0;
}

void finCarte(int succes, const char* message)
{
    if (issue == Issue::rideau) repondre({"", true});  // fermé ou échu : statut 0, sans réponse
    if (!succes) repondre({std::string("ERREUR ") + (message ? message : ""), false});
    if (issue == Issue::essai) repondre({"OK", true});
    repondre(reponsePreparee ? *reponsePreparee : reponseDuJeton());
}

Reponse montrerCarte(const Options& options, Plateforme& plateforme, Issue quelle)
{
    // La carte dure bien plus que le temps d'un verbe qui répond : ses avis n'ont plus de borne.
    plateforme.avis().liberer();
    // Aucune identification n'a eu lieu : la solution lit une ligne quand même.
    const Reponse sansCarte = quelle == Issue::rideau ? Reponse{"", false} : Reponse{"ERREUR annule", false};
    const auto fenetre = symboleCarte<FonctionCarte>("pavoix_carte_fenetre");
    if (!fenetre) return sansCarte;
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
    demande.avantRelais = avantRelais;
    fenetre(&plateforme, &demande);  // ne revient que sans écran
    return sansCarte;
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
    // fermer est écouté avant tout (module, GTK, carte), qui prend jusqu'à plus d'une seconde
    // sur une machine chargée : un fermer posté entre-temps est gardé et honoré dès que la
    // carte est là. La carte ne se dit prête (avisPret) qu'ensuite.
    plateforme.avis().retenir(NomsAvis::avisFermer);
    return montrerCarte(options, plateforme, Issue::rideau);
}
