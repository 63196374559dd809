// Plateforme : l'objet qui remet à la logique les services du système.
//
// main() crée l'implantation Linux et la passe aux verbes, qui remettent à la logique les
// seuls services dont elle a besoin ; les tests passent des faux. Chaque service est créé à
// la première demande : un verbe qui répond vite ne paie que ce qu'il utilise.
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
class Hasard;
class Hachage;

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
    virtual Hasard& hasard() = 0;
    virtual Hachage& hachage() = 0;
};
