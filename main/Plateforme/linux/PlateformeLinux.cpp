#include "Plateforme/linux/PlateformeLinux.h"

#include "Plateforme/linux/BoucleGlib.h"
#include "Plateforme/linux/CadreMiseAJourModule.h"
#include "Plateforme/linux/ContexteLinux.h"
#include "Plateforme/linux/InfoPaquetFichier.h"
#include "Plateforme/linux/PreferencesFichier.h"

PlateformeLinux::PlateformeLinux() = default;
PlateformeLinux::~PlateformeLinux() = default;

Boucle& PlateformeLinux::boucle()
{
    if (!boucle_) boucle_ = std::make_unique<BoucleGlib>();
    return *boucle_;
}

Preferences& PlateformeLinux::preferences()
{
    if (!preferences_) preferences_ = std::make_unique<PreferencesFichier>();
    return *preferences_;
}

std::unique_ptr<ContexteAuth> PlateformeLinux::nouveauContexte() { return std::make_unique<ContexteLinux>(); }

const InfoPaquet& PlateformeLinux::infoPaquet()
{
    if (!infoPaquet_) infoPaquet_ = std::make_unique<InfoPaquetFichier>();
    return *infoPaquet_;
}

CadreMiseAJour& PlateformeLinux::cadreMiseAJour()
{
    if (!cadreMiseAJour_) cadreMiseAJour_ = std::make_unique<CadreMiseAJourModule>(boucle(), infoPaquet());
    return *cadreMiseAJour_;
}
