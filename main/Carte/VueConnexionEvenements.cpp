// Les événements de la fenêtre de la carte : boutons pressés et relâchés, Entrée, Échap,
// frappe et effacement, rendus en opérations du modèle.
#include "Carte/Central.h"
#include "Carte/VueConnexion.h"
#include "Identification/Connexion.h"

#include <algorithm>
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
    anneau_ = false;  // le pointeur reprend : plus d'anneau de focus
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
    const Rect cadre = Rect::centre(disposition_.centre.cx(), disposition_.centre.cy(), ZoneMotDePasse::largeur,
                                    ZoneMotDePasse::hauteur);
    if (c.motDePasse) {
        if (ZoneMotDePasse::fleche(cadre).contient(fx, fy) && c.motDePasse->flecheActive(vu_)) {
            soumettreMotDePasse(*c.motDePasse);
            return;
        }
    }
    // Un clic sur le champ lui donne le focus.
    if ((c.motDePasse || c.code) && cadre.contient(fx, fy)) focaliser(Cles::champ, t);
}

void VueConnexion::entree(double t)
{
    suivre(t);
    // Un bouton au focus agit ; le champ au focus reçoit Entrée ; sinon l'action par défaut.
    if (focus_ && *focus_ != Cles::champ) {
        actionner(*focus_, t);
        return;
    }
    Central& c = *centraux_.back();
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
    // La flèche s'éteint avec le texte effacé : le focus revient au champ.
    if (focus_ == Cles::valider) focus_ = Cles::champ;
    majFocus(false);
}

void VueConnexion::taper(std::string_view texte, double t)
{
    suivre(t);
    if (focus_ != Cles::champ) return;  // un bouton au focus ne prend pas la frappe
    Central& c = *centraux_.back();
    if (c.motDePasse) {
        c.motDePasse->taper(texte, vu_, t);
        majFocus(false);
    } else if (c.code && vu_.etat.est(Etat::Cas::code)) {
        modele_->chiffres = modele_->chiffres() + std::string(texte);
    }
}

void VueConnexion::effacer(double t)
{
    suivre(t);
    if (focus_ != Cles::champ) return;
    Central& c = *centraux_.back();
    if (c.motDePasse) {
        c.motDePasse->effacerDernier(vu_, t);
        majFocus(false);
    } else if (c.code && vu_.etat.est(Etat::Cas::code) && !modele_->chiffres().empty()) {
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

// --- Clavier seul et technologies d'assistance

AjoutsVue VueConnexion::ajouts() const
{
    AjoutsVue a;
    a.logo = logo_ != nullptr;
    a.salut = salutation();
    if (centraux_.empty()) return a;
    const Central& c = *centraux_.back();
    const Rect cadre = Rect::centre(disposition_.centre.cx(), disposition_.centre.cy(), ZoneMotDePasse::largeur,
                                    ZoneMotDePasse::hauteur);
    if (c.motDePasse) {
        a.points = c.motDePasse->caracteres();
        a.flecheActive = c.motDePasse->flecheActive(vu_);
        a.champ = ZoneMotDePasse::champ(cadre);
        a.fleche = ZoneMotDePasse::fleche(cadre);
    }
    if (c.code) a.champ = ZoneCode::champ(cadre);
    return a;
}

Ordre VueConnexion::ordre() const
{
    Ordre o;
    for (const Controle& c : lire(vu_, disposition_, ajouts()))
        if (c.focalisable) o.push_back(c.cle);
    return o;
}

void VueConnexion::majFocus(bool nouvellePage)
{
    if (vu_.apercu) return;
    const Ordre o = ordre();
    const bool champ = std::find(o.begin(), o.end(), Cles::champ) != o.end();
    const std::optional<std::string> cleChamp = champ ? std::optional<std::string>(Cles::champ) : std::nullopt;
    focus_ = focusApres(o, focus_, nouvellePage, cleChamp, anneau_);
    appliquerFocus();
}

void VueConnexion::appliquerFocus()
{
    if (centraux_.empty()) return;
    Central& c = *centraux_.back();
    const bool champ = focus_ == Cles::champ;
    if (c.motDePasse) c.motDePasse->focaliser(champ);
    if (c.code) c.code->focaliser(champ);
}

void VueConnexion::tabuler(bool arriere, double t)
{
    suivre(t);
    anneau_ = true;
    focus_ = suivant(ordre(), focus_, arriere);
    appliquerFocus();
}

bool VueConnexion::activerFocus(double t)
{
    suivre(t);
    if (!focus_ || *focus_ == Cles::champ) return false;
    return actionner(*focus_, t);
}

bool VueConnexion::actionner(const std::string& cle, double t)
{
    suivre(t);
    Central& c = *centraux_.back();
    if (cle == Cles::valider) {
        if (!c.motDePasse || !c.motDePasse->flecheActive(vu_)) return false;
        soumettreMotDePasse(*c.motDePasse);
        return true;
    }
    for (const Bouton& b : boutons(vu_, disposition_.bas))
        if (b.etiquette == cle && b.actif) {
            agir(b.action);
            return true;
        }
    return false;
}

bool VueConnexion::focaliser(const std::string& cle, double t)
{
    suivre(t);
    const Ordre o = ordre();
    if (std::find(o.begin(), o.end(), cle) == o.end()) return false;
    focus_ = cle;
    appliquerFocus();
    return true;
}

std::optional<Role> VueConnexion::roleFocus(double t)
{
    suivre(t);
    if (!focus_) return std::nullopt;
    if (*focus_ != Cles::champ) return Role::bouton;
    const Central& c = *centraux_.back();
    if (c.motDePasse) return Role::motDePasse;
    if (c.code) return Role::texte;
    return std::nullopt;
}

std::vector<Controle> VueConnexion::lecture(double t)
{
    suivre(t);
    return lire(vu_, disposition_, ajouts());
}
