// PlateformeLinux : les services réels, créés à la première demande.
#pragma once

#include "Plateforme/Plateforme.h"

#include <memory>

// Declarations are enough for the unique_ptr members and keep the service headers out of this one;
// in return, the constructor and destructor must be defined in the .cpp.
class BoucleGlib;
class PreferencesFichier;
class ApplicationGio;
class SessionPam;
class InfoPaquetFichier;
class CadreMiseAJourModule;
class TrousseauSecret;
class CentreAvisDBus;
class HasardSysteme;
class HachageGlib;

class PlateformeLinux final : public Plateforme {
public:
    PlateformeLinux();
    ~PlateformeLinux() override;

    Boucle& boucle() override;
    Preferences& preferences() override;
    // Ownership goes to the caller; the accessors returning references keep it here.
    std::unique_ptr<ContexteAuth> nouveauContexte() override;
    ApplicationExterne& fileMaker() override;
    Session& session() override;
    const InfoPaquet& infoPaquet() override;
    CadreMiseAJour& cadreMiseAJour() override;
    ServicesTrousseau& trousseau() override;
    CentreAvis& avis() override;
    Hasard& hasard() override;
    Hachage& hachage() override;

private:
    // Members are destroyed in reverse order, so the loop must stay declared before session_,
    // which holds a reference to it until its own end.
    std::unique_ptr<BoucleGlib> boucle_;
    std::unique_ptr<PreferencesFichier> preferences_;
    std::unique_ptr<ApplicationGio> fileMaker_;
    std::unique_ptr<SessionPam> session_;
    std::unique_ptr<InfoPaquetFichier> infoPaquet_;
    // Built from boucle_ and infoPaquet_, hence its place after both.
    std::unique_ptr<CadreMiseAJourModule> cadreMiseAJour_;
    std::unique_ptr<TrousseauSecret> trousseau_;
    std::unique_ptr<CentreAvisDBus> avis_;
    std::unique_ptr<HasardSysteme> hasard_;
    std::unique_ptr<HachageGlib> hachage_;
};
