/*
 * Starts the update framework's controller, asks it for a background check, and turns the
 * callbacks it makes on this object into journal lines and short outcome strings for surFin. The
 * outcome can arrive before verifier returns, when the feed key is missing or the start fails, so
 * surFin has to be set first.
 */
#include "MiseAJour/MiseAJour.h"

#include "Plateforme/InfoPaquet.h"
#include "Socle/Journal.h"

std::string texteVersion(const ElementMiseAJour& element)
{
    return element.versionAffichee + " (" + element.version + ")";
}

MiseAJour::MiseAJour(CadreMiseAJour& cadre, const InfoPaquet& info) : cadre_(cadre), info_(info) {}

std::string MiseAJour::version(const InfoPaquet& info)
{
    // Without a dictionary both parts fall back, giving "? (?)"; with only the short version 2.1
    // present, the result is "2.1 (?)".
    const auto dictionnaire = info.dictionnaire();
    auto lire = [&](const char* cle) -> std::string {
        if (!dictionnaire) return "?";
        const auto it = dictionnaire->find(cle);
        return it == dictionnaire->end() ? "?" : it->second;
    };
    return lire(InfoPaquet::cleVersionCourte) + " (" + lire(InfoPaquet::cleVersion) + ")";
}

void MiseAJour::verifier()
{
    // A failed start also leaves controleur_ set, so a later call returns here without reporting.
    // A missing feed key does not: that call can be repeated and reports again.
    if (controleur_) return;
    // Seule la présence de la clé compte : une adresse vide est refusée par le cadre.
    if (!info_.valeur(InfoPaquet::cleFlux)) {
        noter("mise à jour : pas d'adresse de flux, rien à vérifier");
        finir("erreur flux-absent");
        return;
    }
    controleur_ = cadre_.creerControleur(*this);
    if (const auto echec = controleur_->demarrer()) {
        noter("mise à jour : " + cadre_.nom() + " n'a pas démarré (" + *echec + ")");
        finir("erreur demarrage");
        return;
    }
    noter("mise à jour : vérification (version " + version(info_) + ")");
    controleur_->verifierEnFond();
}

void MiseAJour::valideTrouvee(const ElementMiseAJour& element)
{
    noter("mise à jour : version " + texteVersion(element) + " trouvée, téléchargement");
}

void MiseAJour::aucuneTrouvee(const ErreurMiseAJour&)
{
    noter("mise à jour : aucune, ce programme est le plus récent");
    finir("a-jour");
}

bool MiseAJour::installeraEnQuittant(const ElementMiseAJour& element, std::function<void()>)
{
    noter("mise à jour : version " + texteVersion(element) + " prête, installée quand le lanceur quittera");
    finir("prete " + texteVersion(element));
    return false;  // le cadre installe lui-même à la fin du processus
}

void MiseAJour::telechargementEchoue(const ElementMiseAJour&, const ErreurMiseAJour& erreur)
{
    // Journal only: this callback passes no outcome to surFin.
    noter("mise à jour : téléchargement échoué (" + erreur.description + ")");
}

void MiseAJour::cycleAbandonne(const ErreurMiseAJour& erreur)
{
    // L'abandon qui suit « aucune mise à jour » a déjà été rapporté par aucuneTrouvee.
    if (erreur.domaine == cadre_.domaine() && erreur.code == CadreMiseAJour::aucuneMiseAJour) return;
    noter("mise à jour : abandonnée (" + erreur.description + ")");
    finir("erreur " + erreur.description);
}

void MiseAJour::finir(const std::string& issue)
{
    // surFin may be unset, and calling an empty std::function would throw.
    if (surFin) surFin(issue);
}
