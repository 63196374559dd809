// CadreMiseAJour : le cadre de mise à jour de l'application (lit le flux, télécharge,
// vérifie, installe quand le programme quitte) vu du programme.
//
// Contrat :
// - creerControleur(delegue) : le contrôleur standard, son moteur pas encore démarré ; le
//   délégué doit vivre plus longtemps que lui.
// - ControleurMiseAJour::demarrer() : rien en cas de succès, sinon la description de l'échec.
// - ControleurMiseAJour::verifierEnFond() : lance une vérification et rend la main aussitôt ;
//   la suite arrive par les rappels du délégué, toujours sur le fil principal.
// - nom() : le nom du cadre pour le journal ; domaine() : le domaine de ses propres erreurs.
//   Le code aucuneMiseAJour de ce domaine accompagne l'abandon d'une vérification qui n'a rien
//   trouvé (après le rappel aucuneTrouvee).
// - DelegueMiseAJour::installeraEnQuittant(element, installerMaintenant) : rendre false laisse
//   l'installation au cadre, quand le processus finira ; true la prend en charge (le programme
//   appelle alors installerMaintenant lui-même).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct ElementMiseAJour {
    std::string versionAffichee;
    std::string version;
};

struct ErreurMiseAJour {
    std::string domaine;
    long code = 0;
    std::string description;
};

class DelegueMiseAJour {
public:
    virtual ~DelegueMiseAJour() = default;
    virtual void valideTrouvee(const ElementMiseAJour& element) = 0;
    virtual void aucuneTrouvee(const ErreurMiseAJour& erreur) = 0;
    virtual bool installeraEnQuittant(const ElementMiseAJour& element,
                                      std::function<void()> installerMaintenant) = 0;
    virtual void telechargementEchoue(const ElementMiseAJour& element, const ErreurMiseAJour& erreur) = 0;
    virtual void cycleAbandonne(const ErreurMiseAJour& erreur) = 0;
};

class ControleurMiseAJour {
public:
    virtual ~ControleurMiseAJour() = default;
    virtual std::optional<std::string> demarrer() = 0;
    virtual void verifierEnFond() = 0;
};

class CadreMiseAJour {
public:
    static constexpr long aucuneMiseAJour = 1001;

    virtual ~CadreMiseAJour() = default;
    virtual std::string nom() const = 0;
    virtual std::string domaine() const = 0;
    virtual std::unique_ptr<ControleurMiseAJour> creerControleur(DelegueMiseAJour& delegue) = 0;
};
