/*
 * Turns a snapshot of the model, the layout and what the view adds into the ordered list of
 * controls exposed to assistive technologies. The texts and buttons come from the same snapshot,
 * and the announcement closes the list. Frames are shifted from card to window coordinates on the
 * way.
 */
#include "Carte/Lecture.h"

#include "Carte/VueConnexion.h"

namespace {
Rect versFenetre(const Rect& r) { return {r.x + VueConnexion::marge, r.y + VueConnexion::marge, r.l, r.h}; }

std::string points(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "\u2022";
    return s;
}
}  // namespace

std::string annonce(const ModeleCarte& m)
{
    using Cas = Etat::Cas;
    const Textes x = textes(m);
    // A single space stands for "no hint", so it must not be spoken. Otherwise title and hint are
    // joined: "Dernier essai" is read after the title and a full stop.
    const std::string indice = x.indice == " " ? "" : x.indice;
    const auto phrase = [&] { return indice.empty() ? x.titre : x.titre + ". " + indice; };
    switch (m.etat.cas) {
    case Cas::saisie:
    case Cas::code: return m.etat.message ? phrase() : "";
    case Cas::echec: return phrase();
    case Cas::attente: return m.enPause ? phrase() : "";
    case Cas::verification:
    case Cas::succes:
    case Cas::ouverture: return x.titre;
    }
    return "";
}

std::vector<Controle> lire(const ModeleCarte& m, const Disposition& d, const AjoutsVue& vue)
{
    std::vector<Controle> liste;
    auto ajouter = [&](Controle c) { liste.push_back(std::move(c)); };
    ajouter({Cles::logo, vue.logo ? Role::image : Role::etiquette, "Ormiane", "", versFenetre(d.logo)});
    ajouter({Cles::salut, Role::etiquette, vue.salut, "", versFenetre(d.salut)});
    switch (element(m.etat)) {
    case Element::motDePasse: {
        // During verification the field stays listed with its dots, but is neither active nor
        // focusable.
        const bool saisie = !m.etat.est(Etat::Cas::verification);
        ajouter({Cles::champ, Role::motDePasse, nomChampMotDePasse, points(vue.points), versFenetre(vue.champ),
                 saisie, saisie});
        ajouter({Cles::valider, Role::bouton, nomValider, "", versFenetre(vue.fleche), vue.flecheActive,
                 vue.flecheActive});
        break;
    }
    case Element::code:
        ajouter({Cles::champ, Role::texte, nomChampCode, m.chiffres, versFenetre(vue.champ), true, true});
        break;
    case Element::orbe: break;
    }
    const Textes x = textes(m);
    ajouter({Cles::titre, Role::etiquette, x.titre, "", versFenetre(d.titre)});
    if (x.indice != " ") ajouter({Cles::indice, Role::etiquette, x.indice, "", versFenetre(d.indice)});
    for (const Bouton& b : boutons(m, d.bas)) {
        if (b.opacite <= 0) continue;  // « Annuler » effacé une fois fini
        ajouter({b.etiquette, Role::bouton, b.etiquette, "", versFenetre(b.cadre), b.actif, b.actif});
    }
    // Added even when its text is empty. The shake count serves as the version, so a second
    // refusal with identical wording is announced again.
    ajouter({Cles::annonce, Role::annonce, annonce(m), "", versFenetre(d.textes), true, false, m.secousses});
    return liste;
}
