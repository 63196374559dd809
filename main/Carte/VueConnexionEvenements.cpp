// Les événements de la fenêtre de la carte : boutons pressés et relâchés, Entrée, Échap,
// frappe et effacement, rendus en opérations du modèle.
#include "Carte/Central.h"
#include "Carte/VueConnexion.h"
#include "Identification/Connexion.h"

#include <utility>

void VueConnexion::agir(Action action)
{
    switch (action) {
    case Action::reessayer: modele_->reessayer(); break;
    case Action::parMotDePasse: modele_->parMotDePasse(); break;
    case Action::soumettreCode: modele_->soumettreCode(); break;
    case Action::versPage: modele_->versPage(); break;
    case Action::annuler: modele_->annuler("bouton Annuler ou touche Échap"); break;
    }
}

void VueConnexion::presser(double x, double y, double t)
{
    suivre(t);
    for (const Bouton& b : boutons(vu_, disposition_.bas)) {
        if (b.actif && b.cadre.contient(x - marge, y - marge)) {
            presse_ = b.action;
            appui_ = Anime(0);
            appui_.viser(1, t, Animation::avec(Courbe::sortie, 0.12));
            return;
        }
    }
}

void VueConnexion::relacher(double x, double y, double t)
{
    suivre(t);
    const std::optional<Action> presse = std::exchange(presse_, std::nullopt);
    appui_.viser(0, t, Animation::avec(Courbe::sortie, 0.12));
    const double fx = x - marge, fy = y - marge;
    if (presse) {
        for (const Bouton& b : boutons(vu_, disposition_.bas))
            if (b.action == *presse && b.actif && b.cadre.contient(fx, fy)) agir(b.action);
        return;
    }
    Central& c = *centraux_.back();
    if (c.motDePasse) {
        const Rect cadre = Rect::centre(disposition_.centre.cx(), disposition_.centre.cy(), ZoneMotDePasse::largeur,
                                        ZoneMotDePasse::hauteur);
        if (ZoneMotDePasse::fleche(cadre).contient(fx, fy) && c.motDePasse->flecheActive(vu_))
            soumettreMotDePasse(*c.motDePasse);
    }
}

void VueConnexion::entree(double t)
{
    suivre(t);
    Central& c = *centraux_.back();
    // Le champ qui a le focus reçoit Entrée ; sinon l'action par défaut de la rangée.
    if (c.motDePasse && vu_.etat.est(Etat::Cas::saisie)) {
        soumettreMotDePasse(*c.motDePasse);
        return;
    }
    if (c.code && vu_.etat.est(Etat::Cas::code)) {
        modele_->soumettreCode();
        return;
    }
    for (const Bouton& b : boutons(vu_, disposition_.bas))
        if (b.parDefaut && b.actif) {
            agir(b.action);
            return;
        }
}

void VueConnexion::echap(double t)
{
    suivre(t);
    for (const Bouton& b : boutons(vu_, disposition_.bas))
        if (b.annulation && b.actif) agir(b.action);
}

// Le modèle copie le texte dans son propre tampon secret pour la vérification ; le champ
// efface aussitôt le sien.
void VueConnexion::soumettreMotDePasse(ZoneMotDePasse& zone)
{
    modele_->valider(zone.saisie());
    zone.apresSoumission(modele_->etat().est(Etat::Cas::verification));
}

void VueConnexion::taper(std::string_view texte, double t)
{
    suivre(t);
    Central& c = *centraux_.back();
    if (c.motDePasse) c.motDePasse->taper(texte, vu_, t);
    else if (c.code && vu_.etat.est(Etat::Cas::code)) modele_->chiffres = modele_->chiffres() + std::string(texte);
}

void VueConnexion::effacer(double t)
{
    suivre(t);
    Central& c = *centraux_.back();
    if (c.motDePasse) c.motDePasse->effacerDernier(vu_, t);
    else if (c.code && vu_.etat.est(Etat::Cas::code) && !modele_->chiffres().empty()) {
        std::string chiffres = modele_->chiffres();
        chiffres.pop_back();
        modele_->chiffres = chiffres;
    }
}

bool VueConnexion::surCommande(double x, double y) const
{
    const double fx = x - marge, fy = y - marge;
    for (const Bouton& b : boutons(vu_, disposition_.bas))
        if (b.actif && b.cadre.contient(fx, fy)) return true;
    const Rect champ = Rect::centre(disposition_.centre.cx(), disposition_.centre.cy(), ZoneMotDePasse::largeur,
                                    ZoneMotDePasse::hauteur);
    return champ.contient(fx, fy);
}
