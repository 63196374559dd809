// FenetreCarte : la carte d'identification à l'écran, du voile à la fin du processus.
//
// Elle crée le modèle (Connexion) d'un affichage de la carte, montre le voile et la carte,
// et change l'unique fin rapportée par le modèle (surFin) en l'une de trois issues : la main
// à la reprise de l'appelant (lancement), la main à un rideau relais (un second processus,
// verbe rideau), ou le voile fondu puis l'étape finale `fin` de l'appelant (qui termine le
// processus). Les fenêtres elles-mêmes sont derrière EcranCarte (GTK dans le module de la
// carte, faux dans les tests) ; le temps vient de la Boucle.
#pragma once

#include "Identification/Connexion.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Les fenêtres de la carte, vues du déroulement.
class EcranCarte {
public:
    virtual ~EcranCarte() = default;
    // Le voile (fondu de 0 à 1 en 0,35 s, ou opaque d'emblée en rideau), puis la carte au
    // premier plan, qui prend le clavier ; l'application devient active.
    virtual void montrer(bool rideau) = 0;
    // Le voile de 1 à 0 en 0,28 s ; `fini` une fois, quand il a disparu.
    virtual void fondreVoile(std::function<void()> fini) = 0;
};

using Fin = std::function<void(bool succes, const std::string& message)>;

struct ParametresFenetre {
    std::optional<std::string> prenom;
    std::string raison;
    std::optional<double> duree;   // dureeEssai du modèle
    bool rideau = false;           // le modèle commence en rideau, le voile est opaque d'emblée
    std::optional<double> relais;  // hors rideau : un succès passe à un rideau relais de cette vie
    // Avec un relais, sur un succès, avant de lui passer l'écran : lit ce que la réponse de
    // `fin` demande ; false quand elle sera un échec : pas de relais, le voile fond puis
    // fin(true, message), et aucun rideau ne reste derrière la réponse.
    std::function<bool()> avantRelais;
    bool enrolement = false;
    std::function<void(std::shared_ptr<Connexion>, Fin terminer)> preparer;
    std::function<void()> auSucces;
    std::function<void(std::function<void()> fait, std::function<void(const std::string&)> etape)> lancement;
    Fin fin;  // l'étape finale : doit terminer le processus
};

struct ServicesFenetre {
    Boucle& boucle;
    CentreAvis& avis;
    EcranCarte& ecran;
    // L'exécutable propre (rien s'il est introuvable) et le départ d'un fils (-1 en échec).
    std::function<std::optional<std::string>()> executable;
    std::function<pid_t(const std::string& chemin, const std::vector<std::string>& arguments)> lancer;
};

class FenetreCarte {
public:
    // Crée et règle le modèle, appelle `preparer`, pose surFin. Rien n'est encore montré.
    FenetreCarte(ServicesFenetre services, ServicesConnexion modele, ParametresFenetre parametres);

    std::shared_ptr<Connexion> modele() const { return modele_; }
    // Montre voile et carte ; en rideau, écoute avisFermer (retenu : un avis venu avant que
    // le modèle ne démarre lui est remis) puis poste avisPret 0,12 s plus tard.
    void montrer();
    // Le départ de la carte, le voile fondu, puis fin(succes, message).
    void terminer(bool succes, const std::string& message);

    // Les arguments du relais : "rideau", "--duree", la vie en décimal avec au moins une
    // décimale (60 → "60.0", 2.5 → "2.5"), puis "--prenom" et le prénom s'il y en a un.
    static std::vector<std::string> argumentsRelais(double vie, const std::optional<std::string>& prenom);

private:
    void apresIdentification(bool succes, const std::string& message);
    void lancerRelais(const std::string& message);

    ServicesFenetre services_;
    ParametresFenetre parametres_;
    std::shared_ptr<Connexion> modele_;
};
