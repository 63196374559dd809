#include "Carte/Apercu.h"

#include "Carte/EcritureFichier.h"
#include "Carte/Images.h"
#include "Carte/Png.h"
#include "Carte/VueConnexion.h"
#include "Identification/Connexion.h"
#include "Plateforme/Application.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/CentreAvis.h"
#include "Plateforme/Plateforme.h"
#include "Plateforme/Session.h"
#include "Plateforme/Sons.h"
#include "Socle/Fichiers.h"

namespace {
// Un modèle d'aperçu ne démarre jamais : il n'a besoin ni de sons, ni de session, ni d'avis,
// ni de l'activité de l'application. Lui en donner d'inertes garantit qu'aucun aperçu n'y
// touche.
struct Inertes final : CentreAvis, Application, Session, Sons {
    void poster(const std::string&) override {}
    void observer(const std::string&, std::function<void()>) override {}
    void retenir(const std::string&) override {}
    void borner(double) override {}
    void liberer() override {}
    bool active() const override { return false; }
    void activer() override {}
    void surDevenueActive(std::function<void()>) override {}
    void surQuitteActive(std::function<void()>) override {}
    void verifier(TamponSecret, Rendu) override {}
    void reussite() override {}
    void refus() override {}
};
}  // namespace

// Les écritures se font dans l'ordre : l'état, puis l'autre propriété.
void Apercu::poser(Connexion& m, const std::string& nom)
{
    if (nom == "succes") m.etat = Etat::succes();
    else if (nom == "echec") m.etat = Etat::echec("Empreinte non reconnue");
    else if (nom == "motdepasse") m.etat = Etat::saisie();
    else if (nom == "motdepassefaux") m.etat = Etat::saisie("Mot de passe incorrect");
    else if (nom == "ouverture") m.etat = Etat::ouverture();
    else if (nom == "code") m.etat = Etat::code();
    else if (nom == "codesaisi") {
        m.etat = Etat::code();
        m.chiffres = "9063";
    } else if (nom == "codecomplet") {
        m.etat = Etat::code();
        m.chiffres = "906341";  // écriture ordinaire : filtre et journal comme une frappe
    } else if (nom == "coderefuse") m.etat = Etat::code("Code refusé");
    else if (nom == "verificationcode") {
        m.etat = Etat::ouverture();
        m.etape = "Vérification du code…";
    } else m.etat = Etat::attente();
}

namespace Apercu {

cairo_surface_t* dessiner(Plateforme& p, const std::optional<std::string>& prenom, const std::string& etat,
                          const Options& options)
{
    static Inertes inertes;
    ServicesConnexion services{p.boucle(), inertes, inertes, inertes, inertes, [&p] { return p.nouveauContexte(); }};
    auto modele = Connexion::creer(services, prenom, "", true);
    poser(*modele, etat);

    const int l = static_cast<int>(largeur * echelle), h = static_cast<int>(hauteur * echelle);
    cairo_surface_t* surface = imageNeuve(CAIRO_FORMAT_ARGB32, l, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, echelle, echelle);
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.16);
    cairo_paint(cr);
    cairo_translate(cr, marge, marge);
    VueConnexion vue(modele, {options.logo, options.heure});
    vue.apparaitre(0);  // ne change rien : la carte d'aperçu est apparue et son modèle ne démarre pas
    vue.dessiner(cr, 0, 0);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (!ok) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace Apercu

bool dessinerApercu(Plateforme& plateforme, const std::string& fichier, const std::optional<std::string>& prenom, const std::string& etat,
                    const Apercu::Options& options)
{
    // Une image faite une fois : ses pixels et ceux de ses calques, pris à la suite sur des
    // grandes pages, s'écrivent sans une faute par page de 4 Kio.
    ReservePixels reserve;
    cairo_surface_t* image = Apercu::dessiner(plateforme, prenom, etat, options);
    if (!image) return false;
    std::string png;
    const bool encode = encoderPng(image, png);
    cairo_surface_destroy(image);
    if (!encode) return false;
    return ecrireFichier(fichier, png);
}
