#include "Carte/VueConnexion.h"

#include "Carte/BoutonVerre.h"
#include "Carte/Calque.h"
#include "Carte/Central.h"
#include "Carte/Fond.h"
#include "Carte/FluxOuverture.h"
#include "Carte/Images.h"
#include "Carte/Secousse.h"
#include "Identification/Connexion.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {
constexpr double rayonCarte = 32;
// Les carrés des coins, où la forme de la carte s'arrondit (au-delà de 1,5287 × 32) ; hors
// d'eux, ses bords sont droits.
constexpr double coinCarte = 50;
constexpr Rect coins[4] = {{0, 0, coinCarte, coinCarte},
                           {VueConnexion::largeur - coinCarte, 0, coinCarte, coinCarte},
                           {0, VueConnexion::hauteur - coinCarte, coinCarte, coinCarte},
                           {VueConnexion::largeur - coinCarte, VueConnexion::hauteur - coinCarte, coinCarte, coinCarte}};
constexpr double bascule = 0.28;      // orbe ↔ champ
constexpr double fonduTitre = 0.2;
constexpr double fonduPrenom = 0.5;
constexpr double sortie = 0.24;       // départ de la carte

const Police policeSalut{32, 700, true};
const Police policeTitre{17, 600, false};
const Police policeIndice{13, 400, false};
const Police policeLogo{18, 800, true};

// Un texte gardé en image tant que ni lui, ni son cadre, ni son style ne changent (le style qui
// peint par un motif, celui du logo, ne change jamais). Invisible, il n'est pas dessiné.
void texteGarde(Calque& calque, cairo_t* cr, const std::string& texte, const Rect& cadre, const StyleTexte& style)
{
    if (texte.empty() || style.opacite <= 0.001) return;
    const Police& p = style.police;
    const Cle cle({cadre.x, cadre.y, cadre.l, cadre.h, p.taille, static_cast<double>(p.poids), p.arrondie ? 1.0 : 0.0,
                   style.alignement == Alignement::centre ? 1.0 : 0.0, style.reductionMin, style.couleur.r,
                   style.couleur.g, style.couleur.b, style.opacite},
                  texte);
    // L'encre peut déborder du cadre logique (jambages, approches) : une marge d'une taille de police.
    calque.peindre(cr, cadre.retrait(-p.taille), cle, [&](cairo_t* c) { dessinerTexte(c, texte, cadre, style); });
}

// L'échelle de l'appareil quand la carte tombe sur des pixels entiers : sans rotation, même
// échelle entière sur les deux axes, origine sur un pixel. Sinon 0.
double echelleAlignee(cairo_t* cr)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    auto entier = [](double v) { return std::fabs(v - std::round(v)) < 1e-9; };
    if (m.xy != 0 || m.yx != 0 || m.xx != m.yy || m.xx < 1 || !entier(m.xx) || !entier(m.x0) || !entier(m.y0)) return 0;
    return m.xx;
}

int heureLocale()
{
    const std::time_t maintenant = std::time(nullptr);
    std::tm local{};
    localtime_r(&maintenant, &local);
    return local.tm_hour;
}
}  // namespace

// Les textes et la rangée du bas, gardés en image d'une image de la carte à l'autre.
struct VueConnexion::Images {
    Calque logo, salut, ancienSalut, titres[2], indices[2], bas;
    Calque liseres[4];
    FluxOuverture flux;
    explicit Images(bool anime) : flux(anime) {}
    Calque formeCoins[4]{Calque(CAIRO_FORMAT_A8), Calque(CAIRO_FORMAT_A8), Calque(CAIRO_FORMAT_A8),
                         Calque(CAIRO_FORMAT_A8)};
};

VueConnexion::VueConnexion(std::shared_ptr<Connexion> modele, Reglage reglage)
    : modele_(std::move(modele)), reglage_(std::move(reglage))
{
    if (reglage_.logo) {
        logo_ = cairo_image_surface_create_from_png(reglage_.logo->c_str());
        if (cairo_surface_status(logo_) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_height(logo_) <= 0) {
            cairo_surface_destroy(logo_);
            logo_ = nullptr;
        }
    }
    const double hauteurLogo = logo_ ? 46 : hauteurLigne(policeLogo);
    disposition_ = disposer(hauteurLogo, hauteurLigne(policeSalut));
    fond_ = std::make_unique<Fond>(!modele_->apercu());
    images_ = std::make_unique<Images>(!modele_->apercu());
    // `apparue` : vraie d'emblée pour un aperçu ou derrière le rideau du lanceur.
    apparue_ = Anime(modele_->apercu() || modele_->rideau ? 1 : 0);
}

void VueConnexion::preparerPolices() { chaufferPolices({policeSalut, policeTitre, policeIndice, policePied}); }

VueConnexion::~VueConnexion()
{
    if (logo_) cairo_surface_destroy(logo_);
    if (imageFond_) cairo_surface_destroy(imageFond_);
}

std::string VueConnexion::salutation() const
{
    return salut(reglage_.heure ? reglage_.heure() : heureLocale(), modele_->prenom());
}

void VueConnexion::apparaitre(double t)
{
    if (apparue_.cible() < 1) apparue_.viser(1, t, Animation::aressort(0.45, 0.78));
    modele_->demarrer();
}

void VueConnexion::tenirClavier(Central& c) const
{
    if (c.motDePasse) c.motDePasse->clavier(clavier_);
    if (c.code) c.code->clavier(clavier_);
}

void VueConnexion::suivre(double t)
{
    const ModeleCarte m = ModeleCarte::lire(*modele_);
    if (premier_) {
        premier_ = false;
        vu_ = m;
        depart_ = Anime(m.depart ? 1 : 0);
        secousse_ = Anime(m.secousses);
        flux_ = Anime(m.etat.est(Etat::Cas::ouverture) ? 1 : 0);
        centraux_.push_back(std::make_unique<Central>(m, t));
        if (centraux_.back()->motDePasse) centraux_.back()->motDePasse->opaciteIndication(opacites_.indication);
        majFocus(true);
        tenirClavier(*centraux_.back());
        return;
    }
    const ModeleCarte avant = vu_;
    vu_ = m;
    if (m.etat != avant.etat) {
        anciensTextes_ = textes(avant);
        fonduTextes_ = Anime(0);
        fonduTextes_.viser(1, t, Animation::avec(Courbe::entreeSortie, fonduTitre));
        flux_.viser(m.etat.est(Etat::Cas::ouverture) ? 1 : 0, t, Animation::avec(Courbe::entreeSortie, bascule));
        if (element(m.etat) != centraux_.back()->genre) {
            Central& ancien = *centraux_.back();
            ancien.part = true;
            ancien.dernier = avant;
            ancien.presence.viser(0, t, Animation::avec(Courbe::entreeSortie, bascule));
            auto nouveau = std::make_unique<Central>(m, t);
            nouveau->presence = Anime(0);
            nouveau->presence.viser(1, t, Animation::avec(Courbe::entreeSortie, bascule));
            if (nouveau->motDePasse) nouveau->motDePasse->opaciteIndication(opacites_.indication);
            centraux_.push_back(std::move(nouveau));
        }
    }
    if (m.secousses != avant.secousses)
        secousse_.viser(m.secousses, t, Animation::avec(Courbe::lineaire, Secousse::dureeUne));
    if (m.depart != avant.depart) depart_.viser(m.depart ? 1 : 0, t, Animation::avec(Courbe::entree, sortie));
    if (m.prenom != avant.prenom) {
        ancienSalut_ = salut(reglage_.heure ? reglage_.heure() : heureLocale(), avant.prenom);
        fonduSalut_ = Anime(0);
        fonduSalut_.viser(1, t, Animation::avec(Courbe::entreeSortie, fonduPrenom));
    }
    Central& courant = *centraux_.back();
    if (courant.orbe) courant.orbe->suivre(m, t);
    if (courant.motDePasse) courant.motDePasse->suivre(avant, m, t);
    if (courant.code) courant.code->suivre(avant, m, t);
    tenirClavier(courant);
    std::erase_if(centraux_, [&](const auto& c) { return c->part && !c->presence.enCours(t); });
    if (m.etat != avant.etat) {
        // Mot de passe en vérification : le champ garde le focus, inactif, jusqu'à la réponse.
        const bool verification = m.etat.est(Etat::Cas::verification) && avant.etat.est(Etat::Cas::saisie);
        // Un refus rend le focus au champ, même si l'on était passé ailleurs.
        const bool refus = m.etat.est(Etat::Cas::saisie) && m.etat.message;
        if (refus) focus_ = Cles::champ;
        if (!(verification && focus_ == Cles::champ)) majFocus(!refus);
        else appliquerFocus();
    } else if (m.chiffres != avant.chiffres || m.fini() != avant.fini()) {
        majFocus(false);
    }
}

double VueConnexion::opacite(double t) const
{
    return std::clamp(apparue_.valeur(t), 0.0, 1.0) * (1 - depart_.valeur(t));
}

bool VueConnexion::transparente(double t) const { return opacite(t) <= opaciteNulle; }

void VueConnexion::dessiner(cairo_t* cr, double t, double date)
{
    suivre(t);
    const double a = apparue_.valeur(t);
    const double d = depart_.valeur(t);
    const double echelle = (0.9 + 0.1 * a) + (1.06 - (0.9 + 0.1 * a)) * d;
    const double opacite = this->opacite(t);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    faceEntiere_ = x0 <= marge && y0 <= marge && x1 >= marge + largeur && y1 >= marge + hauteur;
    cairo_save(cr);
    cairo_translate(cr, marge, marge);
    echelleAutour(cr, largeur / 2, hauteur / 2, echelle);
    avecOpacite(cr, opacite, [&] { dessinerFace(cr, t, date); });
    cairo_restore(cr);
}

void VueConnexion::dessinerFond(cairo_t* cr, double date)
{
    // Le fond ne change qu'au plus 30 fois par seconde : son image, à la résolution de
    // l'appareil, sert aux images suivantes tant que son horloge n'a pas avancé. Une image
    // découpée à quelques zones le garde tel quel : autour d'elles, la fenêtre montre l'ancien.
    double horloge = std::floor(fond_->horloge(date) * Fond::cadence) / Fond::cadence;
    if (!faceEntiere_ && imageFond_) horloge = horlogeFond_;
    // Dans une image (aperçu, essais), le fond est gardé agrandi aux pixels de l'appareil, posé
    // par une copie ; sur la fenêtre, gardé en petite image que le serveur X agrandit en la
    // posant (ni agrandissement ni envoi de toute la carte par le processus). L'image agrandie
    // suit l'échelle arrondie : l'arrivée et le départ (0,9 à 1,06) l'étirent un peu, ce qui ne
    // se voit pas sur un fond lisse, au lieu d'en refaire une au double le temps d'un rebond.
    const bool petit = cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double echelle = petit ? 0 : std::max(1.0, std::round(std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx))));
    if (!imageFond_ || horloge != horlogeFond_ || echelle != echelleFond_) {
        if (petit) {
            // Repeinte dans l'ancienne si elle est petite ; une image agrandie est libérée.
            imageFond_ = fond_->petiteImage({0, 0, largeur, hauteur}, horloge, imageFond_);
        } else {
            const int l = static_cast<int>(largeur * echelle), h = static_cast<int>(hauteur * echelle);
            if (imageFond_ && (cairo_image_surface_get_width(imageFond_) != l || cairo_image_surface_get_height(imageFond_) != h)) {
                cairo_surface_destroy(imageFond_);
                imageFond_ = nullptr;
            }
            // Le fond peint chaque pixel de son image : pas besoin de l'effacer avant.
            if (!imageFond_) imageFond_ = imageNeuve(CAIRO_FORMAT_RGB24, l, h);
            cairo_t* c = cairo_create(imageFond_);
            cairo_scale(c, echelle, echelle);
            fond_->dessiner(c, {0, 0, largeur, hauteur}, horloge);
            cairo_destroy(c);
        }
        if (!imageFond_) return;
        horlogeFond_ = horloge;
        echelleFond_ = echelle;
    }
    cairo_pattern_t* motif = nullptr;
    if (petit) {
        motif = Fond::motif(imageFond_, {0, 0, largeur, hauteur});
    } else {
        motif = cairo_pattern_create_for_surface(imageFond_);
        cairo_matrix_t versImage;
        cairo_matrix_init_scale(&versImage, echelle, echelle);
        cairo_pattern_set_matrix(motif, &versImage);
        cairo_pattern_set_filter(motif, CAIRO_FILTER_BILINEAR);
    }
    cairo_set_source(cr, motif);
    cairo_pattern_destroy(motif);

    // La carte en pixels entiers (cas ordinaire, hors arrivée et départ) : la bande du milieu,
    // entre les coins, est un rectangle aligné que l'image recouvre d'une copie ; seules les
    // bandes des coins passent par le remplissage de la forme. Même résultat, bien moins cher.
    const double e = echelleAlignee(cr);
    if (e > 0 && (petit || e == echelle) && coinCarte * e == std::round(coinCarte * e)) {
        // La croix entre les coins est pleine : trois rectangles alignés, une copie. Dans chaque
        // coin, l'image passe par le masque de la forme, gardé.
        cairo_rectangle(cr, coinCarte, 0, largeur - 2 * coinCarte, hauteur);
        cairo_rectangle(cr, 0, coinCarte, coinCarte, hauteur - 2 * coinCarte);
        cairo_rectangle(cr, largeur - coinCarte, coinCarte, coinCarte, hauteur - 2 * coinCarte);
        cairo_fill(cr);
        for (int i = 0; i < 4; ++i) {
            Calque& masque = images_->formeCoins[i];
            if (!masque.preparer(cr, coins[i], {}, [&](cairo_t* c) {
                    cairo_rectangle(c, coins[i].x, coins[i].y, coins[i].l, coins[i].h);
                    cairo_clip(c);
                    rectangleContinu(c, {0, 0, largeur, hauteur}, rayonCarte);
                    cairo_fill(c);
                }))
                continue;
            cairo_pattern_t* motif = masque.motif();
            cairo_mask(cr, motif);
            cairo_pattern_destroy(motif);
        }
        return;
    }
    rectangleContinu(cr, {0, 0, largeur, hauteur}, rayonCarte);
    cairo_fill(cr);
}

void VueConnexion::dessinerFace(cairo_t* cr, double t, double date)
{
    const Rect face{0, 0, largeur, hauteur};
    // Seul le fond touche les coins arrondis : il est rempli dans leur forme, le reste est
    // dessiné sans découpe (une découpe courbe coûte à chaque opération).
    dessinerFond(cr, date);
    cairo_save(cr);

    // 1. Logo, ou son texte de repli.
    const Disposition& d = disposition_;
    if (logo_) {
        // Ajusté à la rangée (46 points de haut, la largeur de la carte), proportions gardées,
        // centré : un logo large ne déborde pas de la carte.
        const double h = cairo_image_surface_get_height(logo_);
        const double l = cairo_image_surface_get_width(logo_);
        const double f = std::min(d.logo.h / h, d.logo.l / l);
        const Rect cadre{d.logo.cx() - l * f / 2, d.logo.cy() - h * f / 2, l * f, h * f};
        // Réduit avec le bon filtre une fois, puis recomposé tel quel.
        images_->logo.peindre(cr, cadre, {}, [&](cairo_t* c) {
            cairo_translate(c, cadre.x, cadre.y);
            cairo_scale(c, f, f);
            cairo_set_source_surface(c, logo_, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
            cairo_paint(c);
        });
    } else {
        StyleTexte style;
        style.police = policeLogo;
        style.peindre = [](cairo_t* c, const Rect& encre) {
            sourceMotif(c, degradeHorizontal(encre, {{0, Couleurs::vert}, {0, Couleurs::turquoise}}));
        };
        texteGarde(images_->logo, cr, "Ormiane", d.logo, style);
    }

    // 2. Salutation (fondu quand le prénom change).
    StyleTexte salutStyle;
    salutStyle.police = policeSalut;
    salutStyle.reductionMin = 0.6;
    const double f = fonduSalut_.valeur(t);
    if (f < 0.999) {
        salutStyle.opacite = 1 - f;
        texteGarde(images_->ancienSalut, cr, ancienSalut_, d.salut, salutStyle);
    }
    salutStyle.opacite = f;
    texteGarde(images_->salut, cr, salutation(), d.salut, salutStyle);

    dessinerCentre(cr, t);
    dessinerTextes(cr, t);
    dessinerBas(cr, t, date);
    cairo_restore(cr);

    // Liseré d'un point à l'intérieur du bord. Carte alignée sur les pixels : ses côtés droits
    // couvrent exactement une rangée de pixels entiers, ils sont remplis comme des rectangles ;
    // le trait n'est tracé que dans les carrés des coins (tracé entier, il coûterait chaque ligne
    // de la carte d'un bord à l'autre, une milliseconde par image).
    sourceMotif(cr, degradeVertical(face, {{0, Couleurs::blanc, 0.3}, {0, Couleurs::blanc, 0.05}}));
    cairo_set_line_width(cr, 1);
    const double e = echelleAlignee(cr);
    if (e > 0 && coinCarte * e == std::round(coinCarte * e)) {
        cairo_rectangle(cr, coinCarte, 0, largeur - 2 * coinCarte, 1);
        cairo_rectangle(cr, coinCarte, hauteur - 1, largeur - 2 * coinCarte, 1);
        cairo_rectangle(cr, 0, coinCarte, 1, hauteur - 2 * coinCarte);
        cairo_rectangle(cr, largeur - 1, coinCarte, 1, hauteur - 2 * coinCarte);
        cairo_fill(cr);
        // Le trait dans chaque coin, gardé en image : il ne change jamais.
        for (int i = 0; i < 4; ++i) {
            images_->liseres[i].peindre(cr, coins[i], {}, [&](cairo_t* c) {
                cairo_rectangle(c, coins[i].x, coins[i].y, coins[i].l, coins[i].h);
                cairo_clip(c);
                sourceMotif(c, degradeVertical(face, {{0, Couleurs::blanc, 0.3}, {0, Couleurs::blanc, 0.05}}));
                cairo_set_line_width(c, 1);
                rectangleContinu(c, face.retrait(0.5), rayonCarte - 0.5);
                cairo_stroke(c);
            });
        }
        return;
    }
    rectangleContinu(cr, face.retrait(0.5), rayonCarte - 0.5);
    cairo_stroke(cr);
}

void VueConnexion::dessinerCentre(cairo_t* cr, double t)
{
    const Rect& zone = disposition_.centre;
    const double dx = Secousse{secousse_.valeur(t)}.decalage();
    for (const auto& c : centraux_) {
        const double p = std::clamp(c->presence.valeur(t), 0.0, 1.0);
        const ModeleCarte& m = c->part ? c->dernier : vu_;
        cairo_save(cr);
        cairo_translate(cr, dx, 0);
        echelleAutour(cr, zone.cx(), zone.cy(), 0.94 + 0.06 * p);
        // Le groupe du fondu borné à l'élément, lueurs comprises.
        avecOpacite(cr, p, Rect::centre(zone.cx(), zone.cy(), 360, 270), [&] {
            if (c->orbe) c->orbe->dessiner(cr, zone.cx(), zone.cy(), t);
            const Rect cadre = Rect::centre(zone.cx(), zone.cy(), ZoneCode::largeur, ZoneCode::hauteur);
            if (c->motDePasse) c->motDePasse->dessiner(cr, cadre, m, t);
            if (c->code) c->code->dessiner(cr, cadre, m, t);
            if (c->motDePasse && !c->part && focus_ == Cles::valider) dessinerAnneau(cr, ZoneMotDePasse::fleche(cadre), 1);
        });
        cairo_restore(cr);
    }
}

void VueConnexion::dessinerTextes(cairo_t* cr, double t)
{
    auto ecrire = [&](const Textes& x, double opacite, int i) {
        StyleTexte titre;
        titre.police = policeTitre;
        titre.reductionMin = 0.8;
        titre.opacite = opacite;
        texteGarde(images_->titres[i], cr, x.titre, disposition_.titre, titre);
        StyleTexte indice;
        indice.police = policeIndice;
        indice.reductionMin = 0.8;
        indice.opacite = opacites_.indice * opacite;
        texteGarde(images_->indices[i], cr, x.indice, disposition_.indice, indice);
    };
    const double f = fonduTextes_.valeur(t);
    if (f < 0.999) ecrire(anciensTextes_, 1 - f, 1);
    ecrire(textes(vu_), f, 0);
}

void VueConnexion::dessinerBas(cairo_t* cr, double t, double date)
{
    const Rect& bas = disposition_.bas;
    const double p = flux_.valeur(t);
    const Rect cadre{bas.cx() - FluxOuverture::largeur / 2, bas.y + bas.h - FluxOuverture::hauteur,
                     FluxOuverture::largeur, FluxOuverture::hauteur};
    avecOpacite(cr, p, cadre.retrait(-30), [&] { images_->flux.dessiner(cr, cadre, date); });
    if (1 - p <= 0.001) return;
    // La rangée entière gardée en image tant qu'aucun bouton ne change (appui compris).
    const std::vector<Bouton> liste = boutons(vu_, bas);
    Cle cle;
    for (const Bouton& b : liste) {
        const double appui = presse_ == b.action ? appui_.valeur(t) : 0;
        cle.nombres.insert(cle.nombres.end(), {b.cadre.x, b.cadre.y, b.cadre.l, b.cadre.h, b.opacite, b.pied ? 1.0 : 0.0,
                                               b.plein ? 1.0 : 0.0, b.verre ? 1.0 : 0.0, appui});
        cle.texte += b.etiquette + '\n';
    }
    images_->bas.peindre(cr, bas.retrait(-12), cle, [&](cairo_t* c) {
        for (const Bouton& b : liste) {
            const double appui = presse_ == b.action ? appui_.valeur(t) : 0;
            if (!b.pied) {
                avecOpacite(c, b.opacite, [&] { BoutonVerre{b.plein, b.verre}.dessiner(c, b.cadre, b.etiquette, appui); });
            } else {
                StyleTexte style;
                style.police = policePied;
                style.opacite = b.opacite > 0 ? opacites_.pied : 0;
                dessinerTexte(c, b.etiquette, b.cadre, style);
            }
        }
    }, 1 - p);
    for (const Bouton& b : liste)
        if (focus_ == b.etiquette) dessinerAnneau(cr, b.pied ? b.cadre.retrait(-6) : b.cadre, 1 - p);
}

void VueConnexion::oublierImages()
{
    if (imageFond_) cairo_surface_destroy(imageFond_);
    imageFond_ = nullptr;
    fond_->oublier();
    images_ = std::make_unique<Images>(!modele_->apercu());
    for (const auto& c : centraux_) {
        if (c->orbe) c->orbe->oublier();
        if (c->motDePasse) c->motDePasse->oublier();
        if (c->code) c->code->oublier();
    }
}

bool VueConnexion::anime(double t) const
{
    if (!vu_.apercu) return true;  // fond, orbe et curseur vivent sans cesse
    return apparue_.enCours(t) || depart_.enCours(t);
}

std::optional<std::vector<Rect>> VueConnexion::zonesChangees(double t, double date) const
{
    if (premier_ || !imageFond_) return std::nullopt;
    if (std::floor(fond_->horloge(date) * Fond::cadence) / Fond::cadence != horlogeFond_) return std::nullopt;
    for (const Anime* a : {&apparue_, &depart_, &secousse_, &fonduTextes_, &fonduSalut_, &flux_, &appui_})
        if (a->enCours(t)) return std::nullopt;
    if (centraux_.size() != 1 || centraux_.back()->presence.enCours(t)) return std::nullopt;
    // La carte est à sa place, à l'échelle 1 : les boîtes de l'élément central (lueurs
    // comprises, comme son groupe de fondu) et du flux, décalées de la marge.
    const Rect& zone = disposition_.centre;
    std::vector<Rect> zones{Rect::centre(zone.cx() + marge, zone.cy() + marge, 360, 270)};
    if (flux_.valeur(t) > 0.001) {
        const Rect& bas = disposition_.bas;
        zones.push_back(Rect{bas.cx() - FluxOuverture::largeur / 2 + marge, bas.y + bas.h - FluxOuverture::hauteur + marge,
                             FluxOuverture::largeur, FluxOuverture::hauteur}
                            .retrait(-30));
    }
    // En points entiers : une découpe au bord d'un pixel n'y laisse aucun mélange.
    for (Rect& z : zones) {
        const double x1 = std::ceil(z.x + z.l), y1 = std::ceil(z.y + z.h);
        z.x = std::floor(z.x);
        z.y = std::floor(z.y);
        z = {z.x, z.y, x1 - z.x, y1 - z.y};
    }
    return zones;
}

// L'anneau de focus du clavier, dans le style du champ qui a le focus : un trait turquoise
// autour du contrôle, à 3 points de son bord ; seulement pour qui avance au clavier.
void VueConnexion::dessinerAnneau(cairo_t* cr, const Rect& cadre, double opacite) const
{
    if (!anneau_ || opacite <= 0.001) return;
    source(cr, Couleurs::turquoise, 0.9 * opacite);
    cairo_set_line_width(cr, 2);
    capsule(cr, cadre.retrait(-4));
    cairo_stroke(cr);
}

void VueConnexion::hautContraste(bool oui)
{
    opacites_ = opacitesTextes(oui);
    for (const auto& c : centraux_)
        if (c->motDePasse) c->motDePasse->opaciteIndication(opacites_.indication);
    images_ = std::make_unique<Images>(!modele_->apercu());
}
