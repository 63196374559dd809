/*
 * Creates each service on first request and keeps it in a unique_ptr, so later calls return a
 * reference to the same object, valid as long as the platform lives. Authentication contexts are
 * the exception: each call builds a new one. Services that need others get them through the
 * accessors, which fixes the creation order by itself. The null tests take no lock, so first calls
 * must not run concurrently.
 */
#include "Plateforme/linux/PlateformeLinux.h"

#include "Socle/Constantes.h"
#include "Plateforme/linux/ApplicationGio.h"
#include "Plateforme/linux/BoucleGlib.h"
#include "Plateforme/linux/CadreMiseAJourModule.h"
#include "Plateforme/linux/CentreAvisDBus.h"
#include "Plateforme/linux/ContexteLinux.h"
#include "Plateforme/linux/HachageGlib.h"
#include "Plateforme/linux/HasardSysteme.h"
#include "Plateforme/linux/InfoPaquetFichier.h"
#include "Plateforme/linux/PreferencesFichier.h"
#include "Plateforme/linux/SessionPam.h"
#include "Plateforme/linux/TrousseauSecret.h"

PlateformeLinux::PlateformeLinux() = default;
// Defined here, where the service classes are complete: unique_ptr cannot delete a type that is
// only declared.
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

ApplicationExterne& PlateformeLinux::fileMaker()
{
    if (!fileMaker_) fileMaker_ = std::make_unique<ApplicationGio>(Constantes::identifiantFM);
    return *fileMaker_;
}

Session& PlateformeLinux::session()
{
    // Going through boucle() rather than boucle_ matters: if the session is requested first, the
    // loop is still null and gets created here.
    if (!session_) session_ = std::make_unique<SessionPam>(boucle());
    return *session_;
}

const InfoPaquet& PlateformeLinux::infoPaquet()
{
    if (!infoPaquet_) infoPaquet_ = std::make_unique<InfoPaquetFichier>();
    return *infoPaquet_;
}

CadreMiseAJour& PlateformeLinux::cadreMiseAJour()
{
    // The two arguments may be evaluated in either order, since neither accessor relies on the
    // other.
    if (!cadreMiseAJour_) cadreMiseAJour_ = std::make_unique<CadreMiseAJourModule>(boucle(), infoPaquet());
    return *cadreMiseAJour_;
}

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

Hasard& PlateformeLinux::hasard()
{
    if (!hasard_) hasard_ = std::make_unique<HasardSysteme>();
    return *hasard_;
}

Hachage& PlateformeLinux::hachage()
{
    if (!hachage_) hachage_ = std::make_unique<HachageGlib>();
    return *hachage_;
}
