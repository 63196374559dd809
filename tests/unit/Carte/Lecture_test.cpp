#include "Banc.h"
#include "VueEssai.h"
#include "Carte/Contraste.h"
#include "Carte/Fond.h"
#include "Carte/Lecture.h"
#include "Carte/VueConnexion.h"
#include "Carte/Zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
using Lu = std::vector<std::pair<Role, std::string>>;

Lu roles(const std::vector<Controle>& liste)
{
    Lu l;
    for (const Controle& c : liste) l.emplace_back(c.role, c.nom);
    return l;
}

ModeleCarte releve(Etat etat, bool biometrie = true, std::string chiffres = "", int essais = 5)
{
    ModeleCarte m;
    m.etat = std::move(etat);
    m.biometrie = biometrie;
    m.chiffres = std::move(chiffres);
    m.essaisRestants = essais;
    return m;
}

const Controle* trouver(const std::vector<Controle>& liste, const std::string& cle)
{
    auto i = std::find_if(liste.begin(), liste.end(), [&](const Controle& c) { return c.cle == cle; });
    return i == liste.end() ? nullptr : &*i;
}
}  // namespace

// Chaque page de la carte, telle qu'un lecteur d'écran la lit, de haut en bas.
TEST(Lecture, ParPage)
{
    const Disposition d = disposer(46, 40);
    AjoutsVue vue;
    vue.salut = "Bonjour Léa";
    const auto I = Role::image, E = Role::etiquette, B = Role::bouton, A = Role::annonce;
    struct Cas {
        ModeleCarte m;
        Lu attendu;
    };
    const std::vector<Cas> cas{
        {releve(Etat::attente()),
         {{I, "Ormiane"}, {E, "Bonjour Léa"}, {E, "Posez le doigt sur le lecteur"}, {E, "pour ouvrir votre session"},
          {B, "Utiliser le mot de passe"}, {B, "Annuler"}, {A, ""}}},
        {releve(Etat::echec("Empreinte non reconnue")),
         {{I, "Ormiane"}, {E, "Bonjour Léa"}, {E, "Empreinte non reconnue"},
          {E, "Réessayez, ou utilisez votre mot de passe"}, {B, "Réessayer"}, {B, "Mot de passe"}, {B, "Annuler"},
          {A, "Empreinte non reconnue. Réessayez, ou utilisez votre mot de passe"}}},
        {releve(Etat::saisie()),
         {{I, "Ormiane"}, {E, "Bonjour Léa"}, {Role::motDePasse, "Mot de passe du poste"}, {B, "Valider"},
          {E, "Saisissez votre mot de passe"}, {B, "Revenir à l'empreinte"}, {B, "Annuler"}, {A, ""}}},
        {releve(Etat::saisie("Mot de passe incorrect"), false, "", 4),
         {{I, "Ormiane"}, {E, "Bonjour Léa"}, {Role::motDePasse, "Mot de passe du poste"}, {B, "Valider"},
          {E, "Mot de passe incorrect"}, {E, "Encore 4 essais"}, {B, "Annuler"},
          {A, "Mot de passe incorrect. Encore 4 essais"}}},
        {releve(Etat::code("Code refusé"), true, "12"),
         {{I, "Ormiane"}, {E, "Bonjour Léa"}, {Role::texte, "Code d'enrôlement"}, {E, "Code refusé"},
          {E, "Inconnu, expiré ou déjà utilisé"}, {B, "Enrôler ce poste"}, {B, "J'ai un mot de passe"},
          {B, "Annuler"}, {A, "Code refusé. Inconnu, expiré ou déjà utilisé"}}},
        // L'ouverture : l'étape est annoncée, « Annuler » effacé n'est plus lu.
        {releve(Etat::ouverture()),
         {{I, "Ormiane"}, {E, "Bonjour Léa"}, {E, "Ouverture de votre session…"}, {A, "Ouverture de votre session…"}}},
    };
    for (const Cas& c : cas) EXPECT_EQ(roles(lire(c.m, d, vue)), c.attendu) << static_cast<int>(c.m.etat.cas);

    // Sans image de logo, son texte de repli est une étiquette.
    vue.logo = false;
    EXPECT_EQ(lire(releve(Etat::attente()), d, vue).front().role, Role::etiquette);
}

TEST(Lecture, EtatsDesControles)
{
    const Disposition d = disposer(46, 40);
    AjoutsVue vue;
    // Code à cinq chiffres : le champ les expose ; « Enrôler ce poste » est là, inactif, hors
    // du parcours au clavier.
    auto l = lire(releve(Etat::code(), true, "12345"), d, vue);
    EXPECT_EQ(trouver(l, Cles::champ)->texte, "12345");
    EXPECT_FALSE(trouver(l, "Enrôler ce poste")->actif);
    EXPECT_FALSE(trouver(l, "Enrôler ce poste")->focalisable);
    l = lire(releve(Etat::code(), true, "123456"), d, vue);
    EXPECT_TRUE(trouver(l, "Enrôler ce poste")->focalisable);
    // Mot de passe : un point par caractère ; en vérification, le champ est inactif.
    vue.points = 3;
    vue.flecheActive = true;
    l = lire(releve(Etat::saisie()), d, vue);
    EXPECT_EQ(trouver(l, Cles::champ)->texte, "\u2022\u2022\u2022");
    EXPECT_TRUE(trouver(l, Cles::valider)->actif);
    l = lire(releve(Etat::verification()), d, vue);
    EXPECT_FALSE(trouver(l, Cles::champ)->actif);
    EXPECT_EQ(trouver(l, Cles::annonce)->nom, "Vérification…");
    // Les cadres sont ceux de la fenêtre de la carte (marge de 20 comprise).
    EXPECT_EQ(trouver(l, "Annuler")->cadre.y, boutons(releve(Etat::verification()), d.bas).back().cadre.y + 20);
}

// Au clavier seul, de l'échec de l'empreinte au mot de passe soumis ; le mot de passe n'est
// jamais dans la lecture.
TEST(Lecture, ClavierSeulDeLEchecAuMotDePasse)
{
    VueEssai v;
    v.essai.modele->etat = Etat::echec("Empreinte non reconnue");
    v.image();
    EXPECT_EQ(v.vue.focus(), std::nullopt);
    v.vue.taper("perdu", v.t);  // aucun champ : rien ne part nulle part
    v.vue.tabuler(false, v.t);
    EXPECT_EQ(v.vue.focus(), "Réessayer");
    v.vue.tabuler(false, v.t);
    EXPECT_EQ(v.vue.focus(), "Mot de passe");
    v.vue.tabuler(true, v.t);
    v.vue.tabuler(true, v.t);
    EXPECT_EQ(v.vue.focus(), "Annuler");  // Maj+Tab en boucle
    v.vue.tabuler(false, v.t);
    v.vue.tabuler(false, v.t);
    EXPECT_TRUE(v.vue.activerFocus(v.t));  // Espace sur « Mot de passe »
    v.image();
    EXPECT_EQ(v.essai.modele->etat(), Etat::saisie());
    EXPECT_EQ(v.vue.focus(), Cles::champ);
    EXPECT_EQ(v.vue.roleFocus(v.t), Role::motDePasse);
    EXPECT_FALSE(v.vue.activerFocus(v.t));  // Espace dans un champ : pas un bouton
    v.vue.taper("Secret-42", v.t);
    for (const Controle& c : v.vue.lecture(v.t)) {
        EXPECT_EQ(c.nom.find("Secret"), std::string::npos);
        EXPECT_EQ(c.texte.find("Secret"), std::string::npos);
    }
    std::string points;
    for (int i = 0; i < 9; ++i) points += "\u2022";
    EXPECT_EQ(trouver(v.vue.lecture(v.t), Cles::champ)->texte, points);
    // Tab jusqu'à « Valider », Entrée : le mot de passe part comme par la flèche.
    v.vue.tabuler(false, v.t);
    EXPECT_EQ(v.vue.focus(), Cles::valider);
    v.vue.taper("x", v.t);  // un bouton au focus ne prend pas la frappe
    v.essai.session.motDePasse = "Secret-42";
    v.vue.entree(v.t);
    EXPECT_EQ(v.essai.modele->etat(), Etat::verification());
    plateformeEssai().boucle_.executerDu();
    EXPECT_EQ(v.essai.session.recus, (std::vector<std::string>{"Secret-42"}));
}

TEST(Lecture, ActionEtFocusVenusDuLecteurDEcran)
{
    VueEssai v;
    v.essai.modele->demanderCode();
    v.image();
    EXPECT_EQ(v.vue.focus(), Cles::champ);
    EXPECT_FALSE(v.vue.actionner("Enrôler ce poste", v.t));  // inactif sans six chiffres
    EXPECT_FALSE(v.vue.focaliser("Enrôler ce poste", v.t));
    EXPECT_TRUE(v.vue.focaliser("J'ai un mot de passe", v.t));
    EXPECT_EQ(v.vue.roleFocus(v.t), Role::bouton);
    EXPECT_FALSE(v.vue.actionner("inconnu", v.t));
    v.essai.modele->chiffres = "482913";
    v.image();
    EXPECT_TRUE(v.vue.actionner("Enrôler ce poste", v.t));
    EXPECT_EQ(v.essai.modele->etat(), Etat::ouverture());
}

// Un refus rend le focus au champ, même depuis un bouton.
TEST(Lecture, RefusRendLeFocusAuChamp)
{
    VueEssai v;
    v.essai.modele->parMotDePasse();
    v.image();
    v.vue.taper("faux", v.t);
    v.vue.tabuler(false, v.t);
    v.vue.tabuler(false, v.t);
    EXPECT_EQ(v.vue.focus(), "Revenir à l'empreinte");
    v.essai.modele->etat = Etat::saisie("Mot de passe incorrect");
    v.image();
    EXPECT_EQ(v.vue.focus(), Cles::champ);
}

// Sous un thème à haut contraste, les textes secondaires passent 4,5:1 sur le fond le plus
// clair qu'ils rencontrent (fond animé, halos compris ; le texte indicatif sur sa capsule) ;
// hors de ces thèmes, les opacités de la carte restent.
TEST(Contraste, TextesSecondairesEnHautContraste)
{
    EXPECT_TRUE(themeHautContraste("HighContrast"));
    EXPECT_TRUE(themeHautContraste("HighContrastInverse"));
    EXPECT_TRUE(themeHautContraste("HighContrast:dark"));
    EXPECT_FALSE(themeHautContraste("Adwaita"));
    EXPECT_FALSE(themeHautContraste(""));
    EXPECT_EQ(opacitesTextes(false).indication, 0.38);
    EXPECT_EQ(opacitesTextes(false).indice, 0.6);
    EXPECT_EQ(opacitesTextes(false).pied, 0.55);

    const Disposition d = disposer(46, 40);
    const Rect cadre = Rect::centre(d.centre.cx(), d.centre.cy(), ZoneMotDePasse::largeur, ZoneMotDePasse::hauteur);
    const Rect pied = boutons(ModeleCarte{}, d.bas).back().cadre;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 560);
    // Le fond le plus clair sous une zone, sur quelques instants de son animation.
    auto plusClair = [&](const Rect& zone, double capsule) {
        Couleur clair{0, 0, 0};
        for (double horloge : {0.0, 7.0, 19.0, 33.0, 61.0, 97.0}) {
            cairo_t* cr = cairo_create(image);
            Fond(true).dessiner(cr, {0, 0, 400, 560}, horloge);
            cairo_destroy(cr);
            for (int y = static_cast<int>(zone.y); y < zone.y + zone.h; y += 2)
                for (int x = static_cast<int>(zone.x); x < zone.x + zone.l; x += 2) {
                    const Pixel p = pixel(image, x, y);
                    const Couleur c = composer(Couleurs::blanc, capsule, {p.r / 255.0, p.g / 255.0, p.b / 255.0});
                    if (luminance(c) > luminance(clair)) clair = c;
                }
        }
        return clair;
    };
    const Couleur sousIndice = plusClair(d.indice, 0);
    const Couleur sousIndication = plusClair(ZoneMotDePasse::champ(cadre), 0.1);
    const Couleur sousPied = plusClair(pied, 0);
    cairo_surface_destroy(image);

    const OpacitesTextes hc = opacitesTextes(true);
    EXPECT_GE(contraste(composer(Couleurs::blanc, hc.indice, sousIndice), sousIndice), 4.5);
    EXPECT_GE(contraste(composer(Couleurs::blanc, hc.indication, sousIndication), sousIndication), 4.5);
    EXPECT_GE(contraste(composer(Couleurs::blanc, hc.pied, sousPied), sousPied), 4.5);
    // Ce qui manquait : le texte indicatif de la carte, sous 4,5:1.
    EXPECT_LT(contraste(composer(Couleurs::blanc, 0.38, sousIndication), sousIndication), 4.5);
}
