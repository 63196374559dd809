// Connexion : le modèle de l'identification derrière la carte, et sa machine à états.
//
// Un modèle par affichage de la carte : la fenêtre de la carte le crée (Connexion::creer), le
// configure (dureeEssai, rideau, enrolement, surReussite, surFin ; l'orchestration du
// lancement pose surCode et surPage), puis la vue appelle demarrer() à sa première
// apparition. Les vues ne dessinent que ce que disent les propriétés observables et
// appellent les opérations quand l'utilisateur agit. Tout se passe sur le fil principal ;
// délais, observateurs et rendus tiennent le modèle faiblement et re-testent leurs
// conditions (rien n'est annulé). Le modèle rapporte sa fin une seule fois par surFin.
//
// Un modèle d'aperçu (`apercu`) ne démarre jamais : le rendu d'aperçu écrit directement ses
// propriétés observables pour poser la carte dans un état.
#pragma once

#include "Identification/Etat.h"
#include "Socle/NomsAvis.h"
#include "Identification/Observable.h"
#include "Plateforme/ContexteAuth.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Application;
class Boucle;
class CentreAvis;
class Session;
class Sons;

inline constexpr double delaiArmementParDefaut = 0.6;

// Les services du système dont le modèle a besoin ; ils vivent plus longtemps que lui. Les
// entrées d'essai viennent de l'environnement, lu une fois par main() (PAVOIX_DELAI passé
// par Connexion::lireDelaiArmement, PAVOIX_CODE tel quel).
struct ServicesConnexion {
    Boucle& boucle;
    CentreAvis& avis;
    Application& application;
    Session& session;
    Sons& sons;
    std::function<std::unique_ptr<ContexteAuth>()> nouveauContexte;
    double delaiArmement = delaiArmementParDefaut;  // avant la première lecture d'empreinte
    std::optional<std::string> codeAutomatique{};   // tapé puis soumis seul à l'enrôlement
};

class Connexion : public std::enable_shared_from_this<Connexion> {
    struct Cle {};

public:
    // `prenom` vide ou absent : pas de prénom.
    static std::shared_ptr<Connexion> creer(ServicesConnexion services, std::optional<std::string> prenom,
                                            std::string raison, bool apercu);
    Connexion(Cle, ServicesConnexion services, std::optional<std::string> prenom, std::string raison,
              bool apercu);
    ~Connexion();
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;

    // --- Observation : l'observateur est averti avant chaque écriture d'une propriété
    // observable, avec le nom de la propriété. Détruire l'abonnement le retire.
    using Abonnement = Observateurs::Abonnement;
    [[nodiscard]] Abonnement observer(Observateurs::Observateur observateur);

private:
    Observateurs observateurs_;  // déclaré avant les propriétés qui l'avertissent

public:
    // --- Propriétés observables (lecture : modele.etat()).
    Observable<Etat, true> etat{observateurs_, Propriete::etat, Etat::attente()};  // le modèle ; l'aperçu
    Observable<int, false> tentative{observateurs_, Propriete::tentative, 0};      // contextes remplacés
    Observable<int, false> secousses{observateurs_, Propriete::secousses, 0};      // secousses demandées
    Observable<bool, true> depart{observateurs_, Propriete::depart, false};        // la fenêtre, jamais le modèle
    Observable<bool, false> enPause{observateurs_, Propriete::enPause, false};     // lecture en pause
    Observable<bool, false> biometrie{observateurs_, Propriete::biometrie, true};  // empreinte utilisable
    Observable<std::optional<std::string>, true> prenom{observateurs_, Propriete::prenom, std::nullopt};
    // Chaque écriture est filtrée : seuls les chiffres, six au plus.
    Observable<std::string, true> chiffres{observateurs_, Propriete::chiffres, ""};
    Observable<std::string, true> etape{observateurs_, Propriete::etape, "Ouverture de votre session…"};

    // --- Propriétés simples.
    int essaisRestants() const { return essaisRestants_; }
    const std::string& raison() const { return raison_; }
    bool apercu() const { return apercu_; }
    // Le contexte de la lecture en cours ; remplacé à chaque nouvelle tentative.
    ContexteAuth& contexte() const { return *contexte_; }

    // Posés par la fenêtre de la carte avant demarrer().
    std::optional<double> dureeEssai;  // rideau : sa durée de vie (60 s sinon) ; sinon durée de l'essai
    bool rideau = false;
    bool enrolement = false;
    std::function<void()> surReussite;                                   // au moment du succès
    std::function<void(bool ok, const std::string& cause)> surFin;       // une fois : "", "annule", "refuse"
    // Posés par l'orchestration du lancement.
    bool gardeLaMain = false;  // reprendre le premier plan perdu pendant l'attente du doigt ou du code
    std::function<void(const std::string& chiffres)> surCode;            // un code de six chiffres soumis
    std::function<void()> surPage;                                       // la page de connexion demandée

    // --- Opérations (fil principal).
    void demarrer();
    void annuler(const std::string& cause = "bouton Annuler ou touche Échap");
    void reessayer();
    void parMotDePasse();
    void valider(std::string_view motDePasse);
    void demanderCode(std::optional<std::string> message = std::nullopt);
    void soumettreCode();
    void versPage();
    // Ramène la carte au premier plan (un second lancement l'a demandé) ; rien en aperçu.
    void ramener();
    bool attendCode() const { return etat().est(Etat::Cas::code); }

    // PAVOIX_DELAI lu comme un nombre décimal ; 0,6 s absent ou illisible.
    static double lireDelaiArmement(const char* valeur);

private:
    void terminer(bool ok, const std::string& cause);
    void reussir();
    void echouer(const std::string& message);
    void armer(int essai);
    void lireEmpreinte();
    void lireApres(double secondes);
    void repondreLecture(const std::weak_ptr<ContexteAuth>& lu, bool reconnu, int code);
    void resultatMotDePasse(bool accepte);
    void interrompre();
    void reprendre();
    void nouveauContexte();
    void versMotDePasse();
    void filtrerChiffres(const std::string& avant);
    void apres(double secondes, std::function<void(Connexion&)> action);

    ServicesConnexion services_;
    int essaisRestants_ = 5;
    const std::string raison_;
    const bool apercu_;
    std::optional<double> debutCode_;
    std::shared_ptr<ContexteAuth> contexte_;
    bool termine_ = false;
    bool demarre_ = false;
    int reprises_ = 0;
    // Change avec chaque contexte ; les délais de lecture la capturent au lieu d'être annulés.
    int generation_ = 0;
};
