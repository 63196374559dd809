/*
 * Stacks the rows of the card from top to bottom, then chooses and places the buttons for the
 * current state of the model. disposer turns the measured logo and greeting heights into
 * rectangles; boutons fills the rectangle it receives from its bottom edge upward. It takes the
 * height of the main row from hauteurRangee, so their two switches on the state must stay in
 * agreement.
 */
#include "Carte/Disposition.h"

#include "Carte/BoutonVerre.h"
#include "Carte/Orbe.h"
#include "Carte/VueConnexion.h"
#include "Socle/NomsAvis.h"

#include <algorithm>

const Police policePied{13, 500, false};

namespace {
constexpr double hauteurVide = 40;
constexpr double espaceBoutons = 10;
constexpr double espacePied = 26;
}  // namespace

Disposition disposer(double hauteurLogo, double hauteurSalut)
{
    constexpr double hautLogo = 30, hautSalut = 22, cote = 28, hautCentre = Orbe::cote, basBas = 26;
    Disposition d;
    const double fixe = hautLogo + hauteurLogo + hautSalut + hauteurSalut + hautCentre + VueConnexion::hauteurTextes
                        + VueConnexion::hauteurBas + basBas;
    // The height left over is shared equally above the centre and below the texts: fixed heights
    // of 500 on a face of 560 give 30 each. When the content is too tall the spaces stop at 0, so
    // the rows keep their order and the bottom one moves down.
    d.espace = std::max(0.0, (VueConnexion::hauteur - fixe) / 2);
    const double l = VueConnexion::largeur;
    double y = hautLogo;
    d.logo = {0, y, l, hauteurLogo};
    y += hauteurLogo + hautSalut;
    d.salut = {cote, y, l - 2 * cote, hauteurSalut};
    y += hauteurSalut + d.espace;
    d.centre = {0, y, l, hautCentre};
    y += hautCentre;
    d.textes = {cote, y, l - 2 * cote, VueConnexion::hauteurTextes};
    d.titre = {cote, y, l - 2 * cote, 22};
    d.indice = {cote, y + 22 + 4, l - 2 * cote, 17};
    y += VueConnexion::hauteurTextes + d.espace;
    d.bas = {(l - VueConnexion::largeurCommande) / 2, y, VueConnexion::largeurCommande, VueConnexion::hauteurBas};
    return d;
}

double hauteurRangee(const ModeleCarte& m)
{
    using Cas = Etat::Cas;
    switch (m.etat.cas) {
    case Cas::saisie: return m.biometrie ? BoutonVerre::hauteur() : hauteurVide;
    case Cas::code:
    case Cas::echec:
    case Cas::attente: return BoutonVerre::hauteur();
    default: return hauteurVide;
    }
}

std::vector<Bouton> boutons(const ModeleCarte& m, const Rect& bas)
{
    using Cas = Etat::Cas;
    std::vector<Bouton> liste;
    if (m.etat.est(Cas::ouverture)) return liste;
    const double hr = hauteurRangee(m);
    const double hp = hauteurLigne(policePied);
    // Counting from the bottom keeps the footer at the same height in every state: only the top of
    // the main row moves when hr changes.
    const double y0 = bas.y + bas.h - (hr + espaceBoutons + hp);
    const Rect rangee{bas.x, y0, bas.l, hr};
    const bool verre = !m.apercu;
    switch (m.etat.cas) {
    case Cas::saisie:
        if (m.biometrie) liste.push_back(Bouton::verreB("Revenir à l'empreinte", Action::reessayer, false, verre, rangee));
        break;
    case Cas::code: {
        const bool pret = m.chiffres.size() == static_cast<size_t>(NomsAvis::longueurCode);
        Bouton b = Bouton::verreB("Enrôler ce poste", Action::soumettreCode, true, verre, rangee);
        // An incomplete code leaves the button in place, faded and inactive, so the row does not
        // shift when the last digit arrives.
        b.opacite = pret ? 1 : 0.4;
        b.actif = pret;
        b.parDefaut = true;
        liste.push_back(b);
        break;
    }
    case Cas::echec: {
        // Two equal halves around the gap: a row of 300 gives widths of 145, the second starting
        // 155 from the left.
        const double l = (rangee.l - espaceBoutons) / 2;
        Bouton reessayer = Bouton::verreB("Réessayer", Action::reessayer, true, verre, {rangee.x, y0, l, hr});
        reessayer.parDefaut = true;
        liste.push_back(reessayer);
        liste.push_back(Bouton::verreB("Mot de passe", Action::parMotDePasse, false, verre,
                                       {rangee.x + l + espaceBoutons, y0, l, hr}));
        break;
    }
    case Cas::attente:
        liste.push_back(Bouton::verreB("Utiliser le mot de passe", Action::parMotDePasse, false, verre, rangee));
        break;
    default: break;
    }

    // Pied : boutons de texte, centrés, espacés de 26.
    std::vector<Bouton> pied;
    if (m.etat.est(Cas::code)) pied.push_back(Bouton::texte("J'ai un mot de passe", Action::versPage, 0.55, true));
    // Once the model has finished, the button stays in the list, invisible and inactive. It is
    // always added, so pied.size() - 1 below cannot wrap around.
    pied.push_back(Bouton::texte("Annuler", Action::annuler, m.fini() ? 0.0 : 0.55, !m.fini()));
    pied.back().annulation = true;
    // The widths must be summed before anything is placed: texts of 120 and 50 make 196 with the
    // gap, so the first starts 98 left of the centre.
    double total = espacePied * static_cast<double>(pied.size() - 1);
    for (Bouton& b : pied) {
        b.cadre.l = largeurTexte(b.etiquette, policePied);
        total += b.cadre.l;
    }
    double x = bas.cx() - total / 2;
    for (Bouton& b : pied) {
        b.cadre = {x, y0 + hr + espaceBoutons, b.cadre.l, hp};
        x += b.cadre.l + espacePied;
        liste.push_back(b);
    }
    return liste;
}
