#include "Plateforme/linux/PlateformeLinux.h"

#include "Plateforme/linux/BoucleGlib.h"
#include "Plateforme/linux/ContexteLinux.h"
#include "Plateforme/linux/PreferencesFichier.h"
#include "Plateforme/linux/SessionPam.h"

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

Session& PlateformeLinux::session()
{
    if (!session_) session_ = std::make_unique<SessionPam>(boucle());
    return *session_;
}
