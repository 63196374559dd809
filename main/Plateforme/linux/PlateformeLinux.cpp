#include "Plateforme/linux/PlateformeLinux.h"

#include "Plateforme/linux/BoucleGlib.h"
#include "Plateforme/linux/CentreAvisDBus.h"
#include "Plateforme/linux/ContexteLinux.h"
#include "Plateforme/linux/PreferencesFichier.h"
#include "Plateforme/linux/TrousseauSecret.h"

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

ServicesTrousseau& PlateformeLinux::trousseau()
{
    if (!trousseau_) trousseau_ = std::make_unique<TrousseauSecret>();
    return *trousseau_;
}

CentreAvis& PlateformeLinux::avis()
{
    if (!avis_) avis_ = std::make_unique<CentreAvisDBus>();
    return *avis_;
}
