// Plateforme : l'objet qui remet à la logique les services du système.
//
// main() installe l'implantation Linux ; les tests unitaires en installent une de faux.
// Chaque service est créé à la première demande : un verbe qui répond vite ne paie que
// ce qu'il utilise.
#pragma once

#include <memory>

class Boucle;
class Preferences;
class ContexteAuth;
class ApplicationExterne;
class Session;
class InfoPaquet;
class CadreMiseAJour;
class ServicesTrousseau;
class CentreAvis;

class Plateforme {
public:
    virtual ~Plateforme() = default;
    virtual Boucle& boucle() = 0;
    virtual Preferences& preferences() = 0;
    virtual std::unique_ptr<ContexteAuth> nouveauContexte() = 0;
    // FileMaker Pro (identifiantFM).
    virtual ApplicationExterne& fileMaker() = 0;
    virtual Session& session() = 0;  // mot de passe du compte
    virtual const InfoPaquet& infoPaquet() = 0;
    virtual CadreMiseAJour& cadreMiseAJour() = 0;
    virtual ServicesTrousseau& trousseau() = 0;
    virtual CentreAvis& avis() = 0;

    // La plateforme du processus ; installer() la remplace (ne prend pas possession).
    static Plateforme& courante();
    static void installer(Plateforme* plateforme);
};
