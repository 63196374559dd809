// FluxCarte : l'état d'une ouverture identifiée et ses étapes, partagés par les quatre étapes
// remises à la fenêtre de la carte, les cinq observateurs des avis et les minuteurs.
//
// Les observateurs n'agissent que la carte en ouverture (enOuverture), sauf ticket pris,
// `fermer` et `inconnu` arrivés entre le succès et l'ouverture : gardés (avisGardes), ils sont
// traités dans l'ordre reçu à l'entrée en ouverture (lancement). Un sixième observateur ramène
// la carte au premier plan à la demande d'un second lancement, jusqu'à sa fermeture.
//
// entrer(services, demande) est tout lancerCarte : il crée le flux, prélance FileMaker,
// démarre la vérification de mise à jour (hors essai), puis appelle services.ouvrirFenetre ;
// il rend le flux quand ouvrirFenetre revient (les tests seulement).
//
// Le flux vit tant que la fenêtre (par ses paramètres), le centre d'avis ou la boucle le
// tiennent ; il ne tient le modèle que faiblement (le modèle le tient par auSucces).
//
// Minuteurs (jamais annulés ; chacun re-teste sa condition, et `generation` écarte ceux d'une
// tentative ancienne) :
// - 1 s, répété dès la préparation : texte d'étape, pretDepuis, règle des 25 s ;
// - 120 s après chaque tentative, 60 s après le ticket pris ;
// - redemande du code hors essai : 1 s, puis FileMaker sondé toutes les 0,25 s, 81 fois au plus ;
// - essai : 1,6 s puis 1,6 s (verbes "code", "code-refuse"), 3 s avant "fin de l'essai".
#pragma once

#include "Lancement/LancerCarte.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class FluxCarte : public std::enable_shared_from_this<FluxCarte> {
public:
    static constexpr double periodeEtape = 1.0;
    static constexpr double pretSansTicket = 25.0;
    static constexpr double sansSignal = 120.0;
    static constexpr double apresTicket = 60.0;
    static constexpr double avantQuitter = 1.0;
    static constexpr double periodeQuitte = 0.25;
    static constexpr int ticsQuitte = 81;
    static constexpr double pasEssai = 1.6;
    static constexpr double finEssai = 3.0;
    static constexpr const char* codeRefuseEssai = "000000";

    static constexpr const char* etapeDemarrage = "Démarrage de FileMaker…";
    static constexpr const char* etapeConnexion = "Connexion à Ormiane…";
    static constexpr const char* etapeVerification = "Vérification du code…";
    static constexpr const char* etapeSession = "Ouverture de votre session…";

    // L'état partagé, lisible par les tests.
    struct EtatFlux {
        int generation = 0;       // tentatives d'ouverture commencées
        bool carteFermee = false;
        bool modeCode = false;    // la tentative suit un code soumis
        bool modePage = false;    // la tentative suit la page de connexion demandée
        bool ticketPris = false;
        bool macEnrole = false;
        std::optional<double> pretDepuis;  // FileMaker vu prêt pour la première fois (boucle)
        bool redemarrage = false;          // FileMaker quitté puis relancé
        std::optional<std::string> codeEnAttente;
        bool apresSucces = false;              // succès rapporté, la carte pas encore en ouverture
        std::vector<std::string> avisGardes;   // reçus entre le succès et l'ouverture, dans l'ordre
    };

    FluxCarte(ServicesLancement services, DemandeLancement demande);

    static std::shared_ptr<FluxCarte> entrer(ServicesLancement services, DemandeLancement demande);

    bool modeEssai() const { return !demande_.filemaker; }
    bool prelance() const { return prelance_; }
    const EtatFlux& etat() const { return etat_; }
    // Les paramètres de la carte : les quatre étapes tiennent le flux.
    ParametresFenetre parametres();

    // --- Étapes internes (fil principal).
    bool enOuverture() const;
    void ouvrirSolution();
    void majEtape();
    void fermerCarte(const std::string& raison);
    void nouvelleTentative(bool code, bool page);
    void remettreCode(const std::string& code);
    void lancerOutil(const std::vector<std::string>& arguments);
    void redemanderCode(std::optional<std::string> message);
    // Un arrêt demandé de dehors (cause : "signal SIGTERM"…) : annulation pendant
    // l'identification, carte refermée après le succès.
    void arreter(const std::string& cause);
    // L'écran perdu : la même issue, sur-le-champ, sans fondu ni fenêtre.
    void perdreEcran();

    // --- Les quatre étapes de la fenêtre.
    void preparer(std::shared_ptr<Connexion> modele, Fin terminer);
    void auSucces();
    void lancement();
    void fin(bool succes);

private:
    std::shared_ptr<Connexion> modele() const { return modele_.lock(); }
    void poserTicket(const std::string& charge);
    void observer();
    bool garder(const char* nom);
    void traiter(const std::string& nom);
    void surFermer();
    void surTicket();
    void surInconnu();
    bool identifie() const;
    bool ticEtape();
    void attendreQuitte();
    bool ticQuitte(int& tics);
    void jouerSolution(const std::string& code, int n);

    ServicesLancement services_;
    const DemandeLancement demande_;
    const bool prelance_;
    EtatFlux etat_;
    std::weak_ptr<Connexion> modele_;
    Fin terminer_;
};
