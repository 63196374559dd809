#include "Banc.h"
#include "VueEssai.h"
#include "Carte/BoutonVerre.h"
#include "Carte/VueConnexion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>
#include <cmath>

TEST(Disposition, RangeesEtEspacesSouples)
{
    for (double logo : {46.0, 21.8}) {
        const Disposition d = disposer(logo, 40);
        EXPECT_EQ(d.logo.y, 30);
        EXPECT_EQ(d.logo.h, logo);
        EXPECT_EQ(d.salut.y, 30 + logo + 22);
        EXPECT_EQ(d.salut.x, 28);
        EXPECT_EQ(d.salut.l, 344);
        // Les deux espaces souples se partagent le reste, également.
        EXPECT_NEAR(d.centre.y, d.salut.y + 40 + d.espace, 1e-9);
        EXPECT_EQ(d.centre.h, 224);
        EXPECT_NEAR(d.textes.y, d.centre.y + 224, 1e-9);
        EXPECT_EQ(d.textes.h, 43);
        EXPECT_NEAR(d.indice.y + d.indice.h, d.textes.y + 43, 1e-9);
        EXPECT_NEAR(d.bas.y, d.textes.y + 43 + d.espace, 1e-9);
        EXPECT_EQ(d.bas.h, 80);
        EXPECT_EQ(d.bas.l, 260);
        EXPECT_NEAR(d.bas.y + d.bas.h + 26, 560, 1e-9);
        EXPECT_GT(d.espace, 0);
    }
}

namespace {
ModeleCarte releve(Etat etat, std::string chiffres = "", bool apercu = true, bool biometrie = true)
{
    ModeleCarte m;
    m.etat = std::move(etat);
    m.chiffres = std::move(chiffres);
    m.apercu = apercu;
    m.biometrie = biometrie;
    return m;
}

std::vector<std::string> etiquettes(const std::vector<Bouton>& liste)
{
    std::vector<std::string> e;
    for (const Bouton& b : liste) e.push_back(b.etiquette);
    return e;
}
}  // namespace

TEST(Boutons, ParEtat)
{
    const Rect bas = disposer(46, 40).bas;
    using V = std::vector<std::string>;
    EXPECT_EQ(etiquettes(boutons(releve(Etat::attente()), bas)), (V{"Utiliser le mot de passe", "Annuler"}));
    EXPECT_EQ(etiquettes(boutons(releve(Etat::echec("x")), bas)), (V{"Réessayer", "Mot de passe", "Annuler"}));
    EXPECT_EQ(etiquettes(boutons(releve(Etat::saisie()), bas)), (V{"Revenir à l'empreinte", "Annuler"}));
    EXPECT_EQ(etiquettes(boutons(releve(Etat::saisie(), "", true, false), bas)), (V{"Annuler"}));
    EXPECT_EQ(etiquettes(boutons(releve(Etat::code()), bas)), (V{"Enrôler ce poste", "J'ai un mot de passe", "Annuler"}));
    EXPECT_EQ(etiquettes(boutons(releve(Etat::verification()), bas)), (V{"Annuler"}));
    EXPECT_TRUE(boutons(releve(Etat::ouverture()), bas).empty());

    // Succès : « Annuler » transparent et inactif.
    const auto succes = boutons(releve(Etat::succes()), bas);
    ASSERT_EQ(succes.size(), 1u);
    EXPECT_EQ(succes[0].opacite, 0);
    EXPECT_FALSE(succes[0].actif);
    EXPECT_TRUE(succes[0].annulation);

    // « Enrôler ce poste » : 0,4 et inactif tant qu'il n'y a pas six chiffres.
    for (const char* chiffres : {"", "90634", "906341"}) {
        const Bouton b = boutons(releve(Etat::code(), chiffres), bas)[0];
        const bool six = std::string(chiffres).size() == 6;
        EXPECT_EQ(b.opacite, six ? 1 : 0.4);
        EXPECT_EQ(b.actif, six);
        EXPECT_TRUE(b.plein);
        EXPECT_TRUE(b.verre);  // les boutons pleins gardent toujours le verre
    }
    // Boutons non pleins : sans verre dans un aperçu.
    EXPECT_FALSE(boutons(releve(Etat::attente()), bas)[0].verre);
    EXPECT_TRUE(boutons(releve(Etat::attente(), "", false), bas)[0].verre);
}

// Ce que la personne lit sur la carte ne nomme ni « Touch ID » ni le « Mac » : sous Linux, le
// lecteur d'empreinte et le poste. (Le journal garde ses lignes.)
TEST(Textes, AucunMotDUneAutrePlateforme)
{
    const Rect bas = disposer(46, 40).bas;
    std::vector<std::string> lus = {ZoneMotDePasse::indication};
    const Etat etats[] = {Etat::saisie(), Etat::saisie("Mot de passe incorrect"), Etat::code(), Etat::code("Code refusé"),
                          Etat::echec("Empreinte non reconnue"), Etat::attente(), Etat::verification(), Etat::succes(),
                          Etat::ouverture()};
    for (const Etat& etat : etats) {
        for (bool biometrie : {true, false}) {
            for (bool pause : {false, true}) {
                ModeleCarte m = releve(etat, "", true, biometrie);
                m.enPause = pause;
                const Textes x = textes(m);
                lus.push_back(x.titre);
                lus.push_back(x.indice);
                for (const Bouton& b : boutons(m, bas)) lus.push_back(b.etiquette);
            }
        }
    }
    for (const std::string& texte : lus) {
        EXPECT_EQ(texte.find("Touch ID"), std::string::npos) << texte;
        EXPECT_EQ(texte.find("Mac"), std::string::npos) << texte;
    }
    EXPECT_EQ(textes(releve(Etat::attente())).titre, "Posez le doigt sur le lecteur");
    EXPECT_EQ(std::string(ZoneMotDePasse::indication), "Mot de passe du poste");
}

TEST(Boutons, GeometrieDeLaZoneDuBas)
{
    const Rect bas = disposer(46, 40).bas;
    const auto echec = boutons(releve(Etat::echec("x")), bas);
    // Deux boutons de (260 - 10) / 2, espacés de 10, la rangée alignée au bas de la zone.
    EXPECT_NEAR(echec[0].cadre.l, 125, 1e-9);
    EXPECT_NEAR(echec[1].cadre.x - (echec[0].cadre.x + 125), 10, 1e-9);
    EXPECT_NEAR(echec[0].cadre.h, BoutonVerre::hauteur(), 1e-9);
    const Bouton& annuler = echec[2];
    EXPECT_NEAR(annuler.cadre.y + annuler.cadre.h, bas.y + bas.h, 1e-9);
    EXPECT_NEAR(annuler.cadre.y - (echec[0].cadre.y + echec[0].cadre.h), 10, 1e-9);
    // Vérification : 40 points vides à la place du bouton, la carte ne saute pas.
    const auto verif = boutons(releve(Etat::verification()), bas);
    EXPECT_NEAR(verif[0].cadre.y - 10 - 40, bas.y + bas.h - verif[0].cadre.h - 10 - 40, 1e-9);
    // Code : le pied tient deux boutons de texte espacés de 26, centrés.
    const auto code = boutons(releve(Etat::code()), bas);
    EXPECT_NEAR(code[2].cadre.x - (code[1].cadre.x + code[1].cadre.l), 26, 1e-9);
    EXPECT_NEAR((code[1].cadre.x + code[2].cadre.x + code[2].cadre.l) / 2, bas.cx(), 1e-9);
}

TEST(VueConnexion, LesBoutonsAppellentLeModele)
{
    VueEssai v;
    v.image();
    v.cliquer("Utiliser le mot de passe");
    EXPECT_EQ(v.essai.modele->etat(), Etat::saisie());
    v.image();
    // Le mot de passe tapé reste dans la vue jusqu'à Entrée.
    v.vue.taper("se", v.t);
    v.vue.taper("cret", v.t);
    v.vue.effacer(v.t);
    v.essai.session.motDePasse = "secre";
    v.vue.entree(v.t);
    EXPECT_EQ(v.essai.modele->etat(), Etat::verification());
    plateformeEssai().boucle_.executerDu();
    EXPECT_EQ(v.essai.session.recus, (std::vector<std::string>{"secre"}));
    EXPECT_EQ(v.essai.modele->etat(), Etat::succes());
}

TEST(VueConnexion, CodeEtEchap)
{
    VueEssai v;
    std::optional<std::string> cause;
    v.essai.modele->surFin = [&](bool, const std::string& c) { cause = c; };
    v.essai.modele->demanderCode();
    v.image();
    v.vue.taper("90a6", v.t);
    EXPECT_EQ(v.essai.modele->chiffres(), "906");  // le filtre du modèle
    v.vue.taper("3", v.t);
    v.vue.effacer(v.t);
    v.vue.taper("34", v.t);
    v.image();
    // Cinq chiffres : ni le clic ni Entrée ne soumettent.
    v.cliquer("Enrôler ce poste");
    v.vue.entree(v.t);
    EXPECT_EQ(v.essai.modele->etat(), Etat::code());
    v.vue.echap(v.t);
    EXPECT_EQ(cause, "annule");
}

TEST(VueConnexion, AnnulerInactifUneFoisFini)
{
    VueEssai v;
    bool fini = false;
    v.essai.modele->surFin = [&](bool, const std::string&) { fini = true; };
    v.essai.modele->etat = Etat::succes();
    v.image();
    v.vue.echap(v.t);
    v.cliquer("Annuler");
    EXPECT_FALSE(fini);
}

TEST(VueConnexion, ArriveeEtDepart)
{
    // Hors aperçu, la carte arrive : transparente au premier dessin, pleine après le ressort.
    VueEssai v;
    v.vue.apparaitre(0);
    v.vue.dessiner(v.cr, 0, 0);
    EXPECT_EQ(pixel(v.surface, 220, 300).a, 0);
    v.t = 2;
    v.vue.dessiner(v.cr, v.t, v.t);
    EXPECT_EQ(pixel(v.surface, 220, 300).a, 255);
    v.essai.modele->depart = true;
    v.image(0.01);
    v.image(0.3);
    cairo_set_operator(v.cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(v.cr);
    cairo_set_operator(v.cr, CAIRO_OPERATOR_OVER);
    v.image(0.01);
    EXPECT_EQ(pixel(v.surface, 220, 300).a, 0);
}

namespace {
// Deux images de la même vue au même instant : l'une avec les images gardées des images
// précédentes, l'autre après les avoir oubliées.
struct Comparaison {
    ModeleEssai essai{false};
    VueConnexion vue{essai.modele, {std::nullopt, [] { return 10; }}};
    double t = 0;

    // Dessine une image (fond effacé) à l'échelle donnée, décalée de (dx, dy) pixels.
    static void image(VueConnexion& vue, cairo_surface_t* s, double echelle, double dx, double t)
    {
        cairo_t* cr = cairo_create(s);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_translate(cr, dx, dx / 2);
        cairo_scale(cr, echelle, echelle);
        vue.dessiner(cr, t, 8.2e8 + t);
        cairo_destroy(cr);
        cairo_surface_flush(s);
    }
    // Avance jusqu'à `fin` à trente images par seconde, puis compare chaude et froide.
    ::testing::AssertionResult jusqua(double fin, double echelle = 2, double dx = 0)
    {
        const int l = static_cast<int>(440 * echelle + 2 * dx) + 1, h = static_cast<int>(600 * echelle + dx) + 1;
        cairo_surface_t* chaude = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l, h);
        cairo_surface_t* froide = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l, h);
        for (; t < fin - 1e-9; t += 1.0 / 30) image(vue, chaude, echelle, dx, t);
        t = fin;
        image(vue, chaude, echelle, dx, t);
        vue.oublierImages();
        image(vue, froide, echelle, dx, t);
        const int n = cairo_image_surface_get_stride(chaude) * h;
        const unsigned char* a = cairo_image_surface_get_data(chaude);
        const unsigned char* b = cairo_image_surface_get_data(froide);
        int differents = 0, ecart = 0;
        for (int i = 0; i < n; ++i) {
            differents += a[i] != b[i];
            ecart = std::max(ecart, std::abs(a[i] - b[i]));
        }
        cairo_surface_destroy(chaude);
        cairo_surface_destroy(froide);
        if (differents == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "t = " << fin << " : " << differents << " octets diffèrent, jusqu'à "
                                             << ecart;
    }
};
}  // namespace

// Les couches gardées en image d'une image à l'autre ne sont jamais périmées : à chaque
// étape (arrivée, changements d'état et de teinte, secousse, chiffres, champs, autre
// échelle, décalage sous le pixel), l'image est celle qu'on dessine après les avoir oubliées.
TEST(VueConnexion, ImagesGardeesJamaisPerimees)
{
    Comparaison c;
    Connexion& m = *c.essai.modele;
    c.vue.apparaitre(0);
    EXPECT_TRUE(c.jusqua(0.15));  // pendant l'arrivée en ressort
    EXPECT_TRUE(c.jusqua(1.2));
    m.etat = Etat::echec("Empreinte non reconnue");
    EXPECT_TRUE(c.jusqua(1.35));  // teinte à mi-chemin du rouge
    EXPECT_TRUE(c.jusqua(1.8));
    m.etat = Etat::attente();
    EXPECT_TRUE(c.jusqua(2.2));
    m.etat = Etat::succes();
    EXPECT_TRUE(c.jusqua(2.3));   // la coche grandit
    EXPECT_TRUE(c.jusqua(2.8));
    m.etat = Etat::ouverture();
    EXPECT_TRUE(c.jusqua(3.3));
    m.demanderCode("Code refusé");
    EXPECT_TRUE(c.jusqua(3.35));  // l'orbe cède la place au champ, la carte est secouée
    EXPECT_TRUE(c.jusqua(3.8));
    m.chiffres = "1234";
    EXPECT_TRUE(c.jusqua(4.0));
    m.etat = Etat::saisie("Mot de passe incorrect");
    EXPECT_TRUE(c.jusqua(4.4));
    EXPECT_TRUE(c.jusqua(4.6, 1));       // autre échelle
    EXPECT_TRUE(c.jusqua(4.8, 1, 0.5));  // décalé d'un demi-pixel
    m.etat = Etat::attente();
    EXPECT_TRUE(c.jusqua(5.2, 2, 0.25));
}

namespace {
// Une image de la vue comme la fenêtre la peint : effacée puis dessinée, à l'échelle donnée,
// découpée aux zones (en points) s'il y en a ; le reste de l'image garde ce qu'il avait.
void imageDecoupee(VueConnexion& vue, cairo_surface_t* s, double echelle, double t, double date,
                   const std::optional<std::vector<Rect>>& zones)
{
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, echelle, echelle);
    if (zones) {
        for (const Rect& z : *zones) cairo_rectangle(cr, z.x, z.y, z.l, z.h);
        cairo_clip(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    vue.dessiner(cr, t, date);
    cairo_destroy(cr);
    cairo_surface_flush(s);
}

cairo_surface_t* copie(cairo_surface_t* s)
{
    cairo_surface_t* c = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                    cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(c);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(c);
    return c;
}

int octetsDifferents(cairo_surface_t* a, cairo_surface_t* b)
{
    const int n = cairo_image_surface_get_stride(a) * cairo_image_surface_get_height(a);
    const unsigned char* x = cairo_image_surface_get_data(a);
    const unsigned char* y = cairo_image_surface_get_data(b);
    int differents = 0;
    for (int i = 0; i < n; ++i) differents += x[i] != y[i];
    return differents;
}
}  // namespace

// Entre deux pas du fond, seules l'orbe et le flux d'ouverture bougent : l'image redessinée
// dans leurs zones seulement, sur la précédente, est celle qu'on dessine en entier. Quand le
// fond avance ou qu'une transition court, c'est toute la carte ; une image découpée ne fait pas
// avancer le fond (autour des zones, la fenêtre montre l'ancien).
TEST(VueConnexion, RedessinDecoupeAuxZonesQuiChangent)
{
    for (const double echelle : {1.0, 2.0}) {
        SCOPED_TRACE(echelle);
        ModeleEssai essai{false};
        VueConnexion vue{essai.modele, {std::nullopt, [] { return 10; }}};
        const int l = static_cast<int>(440 * echelle), h = static_cast<int>(600 * echelle);
        cairo_surface_t* avant = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l, h);
        // La date au début d'un pas du fond (1/30 s) : les instants suivants restent dans ce pas.
        const double origine = std::floor(8.2e8 * 30) / 30 + 0.002;
        vue.apparaitre(0);
        double t = 0;
        EXPECT_FALSE(vue.zonesChangees(t, origine));  // rien encore de dessiné
        for (; t < 1; t += 1.0 / 30) imageDecoupee(vue, avant, echelle, t, origine + t, std::nullopt);
        EXPECT_FALSE(vue.zonesChangees(t, origine + t)) << "le fond avance à chaque image de ce pas";
        essai.modele->etat = Etat::ouverture();
        for (; t < 2; t += 1.0 / 30) imageDecoupee(vue, avant, echelle, t, origine + t, std::nullopt);
        t = 2;
        const double pas = 1.0 / 120;
        imageDecoupee(vue, avant, echelle, t, origine + t, std::nullopt);
        EXPECT_FALSE(vue.zonesChangees(t, origine + t + 1.0 / 30)) << "le fond avance d'un pas";

        const auto zones = vue.zonesChangees(t + pas, origine + t + pas);
        ASSERT_TRUE(zones);
        ASSERT_EQ(zones->size(), 2u);  // l'orbe et le flux
        cairo_surface_t* decoupee = copie(avant);
        imageDecoupee(vue, decoupee, echelle, t + pas, origine + t + pas, zones);
        cairo_surface_t* entiere = copie(avant);
        imageDecoupee(vue, entiere, echelle, t + pas, origine + t + pas, std::nullopt);
        EXPECT_GT(octetsDifferents(avant, entiere), 0) << "l'orbe et le flux ont bougé";
        EXPECT_EQ(octetsDifferents(decoupee, entiere), 0);

        // Le pas suivant du fond : toute la carte, et une image découpée ne l'avance pas.
        const double suivant = origine + t + 1.0 / 30 + pas;
        EXPECT_FALSE(vue.zonesChangees(t + 2 * pas, suivant));
        imageDecoupee(vue, decoupee, echelle, t + 2 * pas, suivant, zones);
        EXPECT_FALSE(vue.zonesChangees(t + 2 * pas, suivant));
        imageDecoupee(vue, decoupee, echelle, t + 2 * pas, suivant, std::nullopt);
        EXPECT_TRUE(vue.zonesChangees(t + 3 * pas, suivant + pas));

        // Une transition (l'orbe cède la place au champ) : toute la carte.
        essai.modele->demanderCode("");
        imageDecoupee(vue, decoupee, echelle, t + 3 * pas, suivant + pas, std::nullopt);
        EXPECT_FALSE(vue.zonesChangees(t + 4 * pas, suivant + pas));
        for (cairo_surface_t* s : {avant, decoupee, entiere}) cairo_surface_destroy(s);
    }
}

// Le logo est ajusté à sa rangée (46 points de haut, la largeur de la carte), proportions
// gardées et centré : un logo large tient dans la carte au lieu d'en déborder.
TEST(VueConnexion, LogoAjusteEnHauteurEtEnLargeur)
{
    namespace fs = std::filesystem;
    std::string modele = (fs::temp_directory_path() / "pavoix-logo-XXXXXX").string();
    const fs::path dossier = ::mkdtemp(modele.data());
    struct Cas {
        const char* nom;
        int l, h;
        Rect attendu;  // face de la carte, points
    };
    const Cas cas[] = {
        {"large", 1600, 80, {0, 30 + 13, 400, 20}},          // 400 / 1600 : 400 × 20, centré en hauteur
        {"haut", 100, 400, {200 - 5.75, 30, 11.5, 46}},      // 46 / 400 : 11,5 × 46
        {"ordinaire", 340, 92, {200 - 85, 30, 170, 46}},     // comme resources/Logo.png
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Le logo d'essai : un rectangle rouge opaque de la taille voulue.
        const std::string chemin = (dossier / (std::string(c.nom) + ".png")).string();
        cairo_surface_t* logo = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.l, c.h);
        cairo_t* lc = cairo_create(logo);
        cairo_set_source_rgb(lc, 1, 0, 0);
        cairo_paint(lc);
        cairo_destroy(lc);
        ASSERT_EQ(cairo_surface_write_to_png(logo, chemin.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(logo);

        ModeleEssai essai(true);
        VueConnexion vue(essai.modele, {chemin, [] { return 10; }});
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 880, 1200);
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, 2, 2);
        vue.dessiner(cr, 0, 0);
        cairo_destroy(cr);
        // Rouge franc, à (x, y) de la face.
        auto rouge = [&](double x, double y) {
            const Pixel p = pixel(s, static_cast<int>((VueConnexion::marge + x) * 2),
                                  static_cast<int>((VueConnexion::marge + y) * 2));
            return p.a > 200 && p.r > 200 && p.g < 60 && p.b < 60;
        };
        const Rect& r = c.attendu;
        // Dedans, près de chaque bord (en deçà du liseré de la carte) ; dehors, à deux points.
        EXPECT_TRUE(rouge(r.cx(), r.cy()));
        EXPECT_TRUE(rouge(r.x + 1.5, r.cy()));
        EXPECT_TRUE(rouge(r.x + r.l - 1.5, r.cy()));
        EXPECT_TRUE(rouge(r.cx(), r.y + 1.5));
        EXPECT_TRUE(rouge(r.cx(), r.y + r.h - 1.5));
        EXPECT_FALSE(rouge(r.x - 2, r.cy()));
        EXPECT_FALSE(rouge(r.x + r.l + 2, r.cy()));
        EXPECT_FALSE(rouge(r.cx(), r.y - 2));
        EXPECT_FALSE(rouge(r.cx(), r.y + r.h + 2));
        cairo_surface_destroy(s);
    }
    fs::remove_all(dossier);
}
