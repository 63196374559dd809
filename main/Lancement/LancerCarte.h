// LancerCarte : une ouverture identifiée de la solution, de la carte à la fin du processus.
//
// lancerCarte(services, demande) montre la carte (services.ouvrirFenetre) et suit ensuite les
// avis de la solution sous des minuteurs de garde jusqu'à ce que la carte se ferme. Le
// processus finit par services.terminer : 0 une fois la carte fermée après une ouverture
// (quel que soit le signal ou la garde qui l'a fermée), 1 quand l'identification finit sans
// succès (après avoir demandé de quitter au FileMaker prélancé).
//
// Sans copie de FileMaker (demande.filemaker absent) c'est l'essai : rien ne s'ouvre et le
// lanceur joue lui-même la solution en lançant ses propres verbes "code" et "code-refuse".
//
// Tout s'exécute sur le fil principal ; le temps vient de la Boucle (virtuelle dans les
// tests). Aucun délai n'est annulé : le numéro de tentative (generation) empêche une garde
// d'une tentative ancienne d'agir sur une nouvelle.
//
// Un avis gardé : ticket pris, `fermer` ou `inconnu` arrivés après le succès, avant que la
// carte soit en ouverture (la solution a été rapide), sont traités à l'entrée en ouverture.
//
// Arrêts venus de dehors (services.surArret : SIGTERM, SIGINT, SIGHUP) : pendant
// l'identification, une annulation (journal "annulé : signal …", FileMaker prélancé prié de
// quitter, statut 1) ; après le succès, la carte refermée (statut 0). L'écran perdu
// (services.surPerteEcran) finit de même, sur-le-champ, sans fondu.
//
// L'état de l'ouverture et ses étapes : Lancement/FluxCarte.h.
#pragma once

#include "Carte/FenetreCarte.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class ApplicationExterne;
class Boucle;
class CentreAvis;
class Preferences;
class Trousseau;

// Un second lancement demande à celui en cours de ramener sa carte au premier plan. Interne au
// lanceur : la solution ne le poste ni ne l'observe.
inline constexpr const char* avisPremierPlan = "fr.Norvane.Ormiane.Pavoix.premier-plan";

struct DemandeLancement {
    std::optional<std::string> filemaker;  // la copie choisie ; absente : essai
    bool parCode = false;                  // la carte s'ouvre sur la saisie du code
    std::optional<std::string> prenom;
    std::optional<double> duree;           // dureeEssai du modèle
};

struct ServicesLancement {
    Boucle& boucle;
    CentreAvis& avis;
    ApplicationExterne& fileMaker;
    Trousseau& trousseau;
    Preferences& preferences;
    // La vérification de mise à jour, démarrée en fond : ne retarde jamais la carte.
    std::function<void()> verifierMiseAJour;
    // L'exécutable du processus (rien s'il est introuvable).
    std::function<std::optional<std::string>()> executable;
    // Démarre un outil (sortie standard sur /dev/null, entrée et erreur héritées) sans
    // l'attendre ; -1 quand il n'a pu démarrer.
    std::function<pid_t(const std::string& chemin, const std::vector<std::string>& arguments)> lancerOutil;
    // Montre voile et carte avec ces paramètres et fait tourner la boucle ; ne revient pas
    // dans le lanceur (les tests la font revenir et mènent la boucle virtuelle eux-mêmes).
    std::function<void(ParametresFenetre)> ouvrirFenetre;
    // Termine le processus avec ce statut (ne revient pas dans le lanceur).
    std::function<void(int statut)> terminer;
    // Remet f à l'instant où la carte a sa première image à l'écran (une fois) : le démarrage
    // caché de FileMaker et la vérification de mise à jour partent alors, sans retarder la
    // carte. Absent : f tout de suite.
    std::function<void(std::function<void()> f)> apresCarte;
    // Inscrit f, appelée sur le fil principal à chaque demande d'arrêt venue de dehors (le nom
    // du signal) ; le processus n'en meurt plus : f le finit. Absent : les signaux tuent.
    std::function<void(std::function<void(const std::string& signal)> f)> surArret;
    // Inscrit f, appelée hors de la boucle quand le serveur d'affichage est perdu : f termine
    // le processus sur-le-champ, sans toucher aux fenêtres.
    std::function<void(std::function<void()> f)> surPerteEcran;
};

void lancerCarte(ServicesLancement services, DemandeLancement demande);
