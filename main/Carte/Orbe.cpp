#include "Carte/Orbe.h"

#include "Carte/Calque.h"
#include "Carte/Fond.h"
#include "Carte/Flou.h"
#include "Carte/Glyphes.h"
#include "Carte/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {
constexpr double pi = std::numbers::pi;

// Dégradé angulaire autour de (cx, cy) sur la couronne [r0, r1], de `debut` à `fin` degrés
// (sens horaire depuis 3 heures), en pièces de maille ; hors de l'intervalle, la couleur de
// l'arrêt le plus proche.
cairo_pattern_t* degradeAngulaire(double cx, double cy, double r0, double r1, double debut, double fin,
                                  const Arret (&arrets)[3])
{
    auto couleurA = [&](double degres, Couleur& c, double& a) {
        const double x = std::clamp((degres - debut) / (fin - debut), 0.0, 1.0);
        int i = 0;
        while (i < 1 && x > arrets[i + 1].position) ++i;
        const double p = (x - arrets[i].position) / (arrets[i + 1].position - arrets[i].position);
        c = Couleurs::melange(arrets[i].couleur, arrets[i + 1].couleur, std::clamp(p, 0.0, 1.0));
        a = arrets[i].opacite + (arrets[i + 1].opacite - arrets[i].opacite) * std::clamp(p, 0.0, 1.0);
    };
    cairo_pattern_t* maille = cairo_pattern_create_mesh();
    const double pas = 5;
    for (double a0 = debut - 15; a0 < fin + 15; a0 += pas) {
        const double a1 = a0 + pas;
        const double t0 = a0 * pi / 180, t1 = a1 * pi / 180;
        cairo_mesh_pattern_begin_patch(maille);
        cairo_mesh_pattern_move_to(maille, cx + r0 * std::cos(t0), cy + r0 * std::sin(t0));
        cairo_mesh_pattern_line_to(maille, cx + r1 * std::cos(t0), cy + r1 * std::sin(t0));
        cairo_mesh_pattern_line_to(maille, cx + r1 * std::cos(t1), cy + r1 * std::sin(t1));
        cairo_mesh_pattern_line_to(maille, cx + r0 * std::cos(t1), cy + r0 * std::sin(t1));
        Couleur c;
        double a;
        couleurA(a0, c, a);
        cairo_mesh_pattern_set_corner_color_rgba(maille, 0, c.r, c.g, c.b, a);
        cairo_mesh_pattern_set_corner_color_rgba(maille, 1, c.r, c.g, c.b, a);
        couleurA(a1, c, a);
        cairo_mesh_pattern_set_corner_color_rgba(maille, 2, c.r, c.g, c.b, a);
        cairo_mesh_pattern_set_corner_color_rgba(maille, 3, c.r, c.g, c.b, a);
        cairo_mesh_pattern_end_patch(maille);
    }
    return maille;
}

// Disque sombre à bord clair, commun au noyau de l'orbe et à l'emblème des champs.
void disqueSombre(cairo_t* cr, double cx, double cy, double rayon)
{
    const Rect r = Rect::centre(cx, cy, 2 * rayon, 2 * rayon);
    sourceMotif(cr, degradeVertical(r, {{0, Couleurs::gris(0.16)}, {0, Couleurs::gris(0.055)}}));
    cercle(cr, cx, cy, rayon);
    cairo_fill(cr);
    sourceMotif(cr, degradeVertical(r, {{0, Couleurs::blanc, 0.3}, {0, Couleurs::blanc, 0.04}}));
    cairo_set_line_width(cr, 1);
    cercle(cr, cx, cy, rayon - 0.5);
    cairo_stroke(cr);
}
}  // namespace

double Onde::phase(double ecoule) const
{
    if (fige_) return *fige_;
    return Repetition{Animation::avec(Courbe::sortie, duree), false, retard_}.phase(ecoule);
}

Onde::Aspect Onde::aspect(double ecoule) const
{
    const double p = phase(ecoule);
    return {136 * (1 + 0.62 * p), (1 - p) * 0.55};
}

void Onde::dessiner(cairo_t* cr, double cx, double cy, double ecoule) const
{
    const Aspect a = aspect(ecoule);
    cairo_save(cr);
    echelleAutour(cr, cx, cy, a.diametre / 136);
    source(cr, couleur_, a.opacite);
    cairo_set_line_width(cr, 1.5);
    cercle(cr, cx, cy, 68 - 0.75);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Les couches qui ne changent qu'avec la teinte (rouge) ou la transformation, gardées en image ;
// celles qui tournent ou s'échelonnent à chaque image (halo, arc et sa lueur) gardées dans
// leur repère local et posées sous la transformation du moment.
struct Orbe::Caches {
    ImageLocale halo, lueurArc;
    Tampon couvertureArc, imageArc, bande, lueurBande, masqueBande;
    Calque piste, allume, noyau, blanc, eclaire, rouge, coche;
};

Orbe::Orbe(const ModeleCarte& m, double t)
    : apercu_(m.apercu), naissance_(t), debutAttente_(t), debutSucces_(t), etat_(m.etat),
      caches_(std::make_unique<Caches>())
{
    viser(m, t, false);
}

Orbe::~Orbe() = default;

void Orbe::oublier() { caches_ = std::make_unique<Caches>(); }

void Orbe::suivre(const ModeleCarte& m, double t)
{
    if (m.etat == etat_) return;
    // Les ondes naissent quand leur état commence : l'onde du succès part de l'anneau, celles
    // de l'attente repartent à chaque retour (après un échec).
    if (m.etat.est(Etat::Cas::attente) && !etat_.est(Etat::Cas::attente)) debutAttente_ = t;
    if (m.etat.est(Etat::Cas::succes) && !etat_.est(Etat::Cas::succes)) debutSucces_ = t;
    etat_ = m.etat;
    viser(m, t, true);
}

void Orbe::viser(const ModeleCarte& m, double t, bool anime)
{
    using Cas = Etat::Cas;
    const auto animation = anime ? std::optional(Animation::avec(Courbe::entreeSortie, changement)) : std::nullopt;
    const Cas cas = m.etat.cas;
    echec_.viser(cas == Cas::echec ? 1 : 0, t, animation);
    anneau_.viser(cas == Cas::succes ? 1 : cas == Cas::ouverture ? 0.5 : 0, t, animation);
    arc_.viser(cas == Cas::succes ? 0 : 1, t, animation);
    ondes_.viser(cas == Cas::attente ? 1 : 0, t, animation);
    onde_.viser(cas == Cas::succes ? 1 : 0, t, animation);
    empreinte_.viser(cas == Cas::attente ? 1 : 0, t, animation);
    empreinteRouge_.viser(cas == Cas::echec ? 1 : 0, t, animation);
    coche_.viser(cas == Cas::succes || cas == Cas::ouverture ? 1 : 0, t, animation);
}

// Ondes 0 et 1 : l'attente, couleur c1, décalées de 1,3 s ; onde 2 : le succès, en vert.
Onde Orbe::onde(int i, Couleur c1) const
{
    constexpr double figees[3] = {0.3, 0.78, 0.45};
    const auto fige = apercu_ ? std::optional(figees[i]) : std::nullopt;
    return i < 2 ? Onde(c1, i == 0 ? 0 : 1.3, fige) : Onde(Couleurs::vert, 0, fige);
}

std::array<Orbe::VueOnde, 3> Orbe::ondes(double t) const
{
    std::array<VueOnde, 3> vues;
    for (int i = 0; i < 3; ++i)
        vues[i] = {onde(i, Couleurs::turquoise).aspect(t - (i < 2 ? debutAttente_ : debutSucces_)),
                   (i < 2 ? ondes_ : onde_).valeur(t)};
    return vues;
}

double Orbe::angleArc(double t) const
{
    if (apercu_) return 200;
    return 360 * Repetition{Animation::avec(Courbe::lineaire, 2.4), false, 0}.phase(t - naissance_);
}

double Orbe::echelleHalo(double t) const
{
    if (apercu_) return 0.93;
    return 0.93 + 0.14 * Repetition{Animation::avec(Courbe::entreeSortie, 1.7), true, 0}.phase(t - naissance_);
}

double Orbe::balayage(double t) const
{
    if (apercu_) return -6;
    return -34 + 68 * Repetition{Animation::avec(Courbe::entreeSortie, 1.9), true, 0}.phase(t - naissance_);
}

namespace {
// Résolution des images locales : le pas entier de l'échelle de l'appareil, pour qu'une
// arrivée ou un départ (échelle 0,9 à 1,06) ne les refasse pas à chaque image.
double resolutionLocale(cairo_t* cr) { return std::max(1.0, std::ceil(echelleAppareil(cr) - 0.05)); }

void tracerArc(cairo_t* c)
{
    cairo_set_line_width(c, 3.5);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(c);
    cairo_arc(c, 0, 0, 132.5 / 2, 0, 0.36 * 2 * pi);
}

uint32_t pixel(double a, double r, double g, double b)
{
    auto octet = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    return octet(a) << 24 | octet(r) << 16 | octet(g) << 8 | octet(b);
}
}  // namespace

namespace {
// Ce que la composition de l'arc lit et écrit, ligne par ligne : la lueur (repère de l'arc, à
// `resolution` pixels par point), la couverture du trait et l'image alignée sur les pixels de
// l'appareil, et le passage des pixels de ces images au repère de l'arc (points, non tourné).
struct TravailArc {
    const unsigned char* lueur;  // A8, coteLueur pixels de côté
    int coteLueur, pasLueur;
    double resolution, rayonLueur;
    cairo_matrix_t versArc;
    const unsigned char* couverture;
    int pasCouverture;
    unsigned char* image;
    int pasImage, largeur;
    Couleur c0, c1;
    uint32_t teinteLueur[256];  // les 256 pixels de la lueur : c1 à 0,9 fois l'alpha flouté
};

// Les x (en pixels) où |P0 + x·pas| ≤ rayon sur une ligne de pas (ax, ay) ; faux si aucun.
bool dansLeDisque(double ax, double ay, double p0x, double p0y, double rayon, double& x1, double& x2)
{
    const double a = ax * ax + ay * ay, b = 2 * (p0x * ax + p0y * ay), c = p0x * p0x + p0y * p0y - rayon * rayon;
    const double delta = b * b - 4 * a * c;
    if (a <= 0 || delta <= 0) return false;
    x1 = (-b - std::sqrt(delta)) / (2 * a);
    x2 = (-b + std::sqrt(delta)) / (2 * a);
    return true;
}

// Les pixels de la ligne y que l'arc ou sa lueur peuvent toucher : [debut, videDebut) et
// [videFin, fin). Hors de la couronne de la lueur (rayons 44 à 90) et du demi-plan qui contient
// l'arc (0 à 130°, lueur comprise : moins de 91° de 65°), tout est transparent. Faux si rien.
bool etendueDeLaLigne(const TravailArc& w, int y, int& debut, int& videDebut, int& videFin, int& fin)
{
    const double nx = std::cos(65 * pi / 180), ny = std::sin(65 * pi / 180);
    const double rayonVide = 44;
    const double ax = w.versArc.xx, ay = w.versArc.yx;  // pas d'un pixel le long d'une ligne, en points
    double lx = 0.5, ly = y + 0.5;
    cairo_matrix_transform_point(&w.versArc, &lx, &ly);
    double x1, x2;
    if (!dansLeDisque(ax, ay, lx, ly, w.rayonLueur, x1, x2)) return false;
    // Demi-plan P·n ≥ −2.
    const double pente = ax * nx + ay * ny, base = lx * nx + ly * ny + 2;
    if (std::fabs(pente) < 1e-12) {
        if (base < 0) return false;
    } else if (pente > 0) x1 = std::max(x1, -base / pente);
    else x2 = std::min(x2, -base / pente);
    debut = std::max(0, static_cast<int>(std::floor(x1)) - 1);
    fin = std::min(w.largeur, static_cast<int>(std::ceil(x2)) + 2);
    double v1, v2;
    videDebut = fin, videFin = fin;
    if (dansLeDisque(ax, ay, lx, ly, rayonVide, v1, v2)) {
        videDebut = std::clamp(static_cast<int>(std::ceil(v1)) + 1, debut, fin);
        videFin = std::clamp(static_cast<int>(std::floor(v2)) - 1, videDebut, fin);
    }
    return true;
}

// L'alpha de la lueur au point (u, v) de son image (16.16, centre des pixels), en bilinéaire ;
// 0 hors de l'image.
inline int lueurEn(const TravailArc& w, int64_t u, int64_t v)
{
    const int pas = w.pasLueur;
    const int64_t iu = u >> 16, iv = v >> 16;
    if (iu < 0 || iv < 0 || iu >= w.coteLueur - 1 || iv >= w.coteLueur - 1) return 0;
    const unsigned char* p = w.lueur + iv * pas + iu;
    const int fu = static_cast<int>((u >> 8) & 0xff), fv = static_cast<int>((v >> 8) & 0xff);
    const int haut = p[0] * (256 - fu) + p[1] * fu, bas = p[pas] * (256 - fu) + p[pas + 1] * fu;
    return (haut * (256 - fv) + bas * fv + (1 << 15)) >> 16;
}

// Un pixel couvert par le trait : dégradé angulaire de 0 à 130° (sens horaire depuis 3 heures),
// borné, par-dessus la lueur g.
uint32_t pixelDuTrait(const TravailArc& w, int x, int y, unsigned char couverture, int g)
{
    double px = x + 0.5, py = y + 0.5;
    cairo_matrix_transform_point(&w.versArc, &px, &py);
    const double pos = std::clamp(std::atan2(py, px) * 180 / pi / 130, 0.0, 1.0);
    const Couleur couleur = pos <= 0.5 ? w.c0 : Couleurs::melange(w.c0, w.c1, (pos - 0.5) / 0.5);
    const double aTrait = couverture / 255.0 * (pos <= 0.5 ? pos / 0.5 : 1.0);
    const double aLueur = 0.9 * g / 255, reste = 1 - aTrait;
    const Couleur& c1 = w.c1;
    return pixel(aTrait + aLueur * reste, couleur.r * aTrait + c1.r * aLueur * reste,
                 couleur.g * aTrait + c1.g * aLueur * reste, couleur.b * aTrait + c1.b * aLueur * reste);
}

// La ligne y de l'image : effacée, puis lueur et trait sur son étendue, que rend [debut, fin)
// (vide : debut ≥ fin).
void composerLaLigne(const TravailArc& w, int y, int& debut, int& fin)
{
    auto* ligne = reinterpret_cast<uint32_t*>(w.image + static_cast<ptrdiff_t>(y) * w.pasImage);
    const unsigned char* cv = w.couverture + static_cast<ptrdiff_t>(y) * w.pasCouverture;
    std::fill(ligne, ligne + w.largeur, 0u);
    int videDebut, videFin;
    debut = fin = 0;
    if (!etendueDeLaLigne(w, y, debut, videDebut, videFin, fin)) {
        debut = fin = 0;
        return;
    }
    // Point de la lueur (16.16, centre des pixels) pour le centre de chaque pixel de la ligne.
    const double r = w.resolution, demi = w.coteLueur / 2.0 - 0.5;
    constexpr double un = 65536;
    const auto du = static_cast<int64_t>(w.versArc.xx * r * un), dv = static_cast<int64_t>(w.versArc.yx * r * un);
    for (const auto& [de, a] : {std::pair{debut, videDebut}, std::pair{videFin, fin}}) {
        if (de >= a) continue;
        double qx = de + 0.5, qy = y + 0.5;
        cairo_matrix_transform_point(&w.versArc, &qx, &qy);
        auto u = static_cast<int64_t>((qx * r + demi) * un), v = static_cast<int64_t>((qy * r + demi) * un);
        for (int x = de; x < a; ++x, u += du, v += dv) {
            const int g = lueurEn(w, u, v);
            ligne[x] = cv[x] == 0 ? w.teinteLueur[g] : pixelDuTrait(w, x, y, cv[x], g);
        }
    }
}
}  // namespace

// L'arc et sa lueur sont composés ensemble dans une image alignée sur les pixels de l'appareil,
// puis posés d'un coup (comme un groupe). La lueur, l'alpha du trait flouté une fois dans le
// repère de l'arc, y est rééchantillonnée en bilinéaire sous la rotation du moment ; le trait
// est tracé net par Cairo et coloré du dégradé angulaire calculé pour chacun de ses pixels.
// Cairo ferait la même chose avec une source et un masque tournés, mais par son chemin général,
// pixel par pixel, sur tout le carré de la lueur.
void Orbe::dessinerArc(cairo_t* cr, double cx, double cy, double angle, Couleur c0, Couleur c1, double opacite) const
{
    if (opacite <= 0.001) return;
    Caches& k = *caches_;
    const double resolution = preparerLueurArc(cr, c0, c1);
    cairo_surface_t* lueur = k.lueurArc.image();

    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    const double rayonLueur = rayonLueurArc;
    const auto pixels = pixelsDe(cr, {-rayonLueur, -rayonLueur, 2 * rayonLueur, 2 * rayonLueur});
    cairo_surface_t* couverture = pixels ? k.couvertureArc.pret(CAIRO_FORMAT_A8, pixels->l, pixels->h, true) : nullptr;
    cairo_surface_t* image = pixels ? k.imageArc.pret(CAIRO_FORMAT_ARGB32, pixels->l, pixels->h, false) : nullptr;
    if (!lueur || !couverture || !image) {
        cairo_restore(cr);
        return;
    }
    // Du repère de l'arc (points, non tourné) aux pixels des images de travail.
    cairo_matrix_t versImage;
    cairo_get_matrix(cr, &versImage);
    versImage.x0 -= pixels->x;
    versImage.y0 -= pixels->y;
    couvrirArc(couverture, versImage);
    cairo_surface_flush(image);

    cairo_surface_flush(lueur);
    TravailArc w{cairo_image_surface_get_data(lueur), cairo_image_surface_get_width(lueur),
                 cairo_image_surface_get_stride(lueur), resolution, rayonLueur, versImage, cairo_image_surface_get_data(couverture),
                 cairo_image_surface_get_stride(couverture), cairo_image_surface_get_data(image),
                 cairo_image_surface_get_stride(image), pixels->l, c0, c1, {}};
    cairo_matrix_invert(&w.versArc);
    for (int v = 0; v < 256; ++v) {
        const double a = 0.9 * v / 255;
        w.teinteLueur[v] = pixel(a, c1.r * a, c1.g * a, c1.b * a);
    }
    // La boîte des pixels touchés : au-dehors tout est transparent, rien à envoyer ni composer
    // (un peu plus de la moitié du carré de la lueur).
    int x0 = pixels->l, x1 = 0, y0 = pixels->h, y1 = 0;
    for (int y = 0; y < pixels->h; ++y) {
        int debut, fin;
        composerLaLigne(w, y, debut, fin);
        if (debut >= fin) continue;
        x0 = std::min(x0, debut), x1 = std::max(x1, fin);
        y0 = std::min(y0, y), y1 = y + 1;
    }
    cairo_surface_mark_dirty(image);
    if (x0 >= x1 || y0 >= y1) {
        cairo_restore(cr);
        return;
    }

    cairo_identity_matrix(cr);
    cairo_rectangle(cr, pixels->x + x0, pixels->y + y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    cairo_set_source_surface(cr, image, pixels->x, pixels->y);
    if (opacite >= 0.999) cairo_paint(cr);
    else cairo_paint_with_alpha(cr, opacite);
    cairo_restore(cr);
}

// La lueur de l'arc, gardée : le trait en dégradé angulaire flouté une fois dans le repère de
// l'arc, un pixel par point au plus. Rend sa résolution.
double Orbe::preparerLueurArc(cairo_t* cr, Couleur c0, Couleur c1) const
{
    const Arret arrets[3] = {{0, c0, 0}, {0.5, c0, 1}, {1, c1, 1}};
    const double resolution = resolutionLocale(cr) > 1.5 ? 1 : resolutionLocale(cr);  // un pixel par point suffit
    caches_->lueurArc.preparer(rayonLueurArc, resolution, CAIRO_FORMAT_A8, {}, [&](cairo_t* c) {
        sourceMotif(c, degradeAngulaire(0, 0, 62, 71, 0, 130, arrets));
        tracerArc(c);
        cairo_stroke(c);
    }, [&](cairo_surface_t* image) { flouter(image, sigmaLueurArc * resolution); });
    return resolution;
}

// La couverture du trait net, rendue par Cairo dans l'image A8 (effacée) sous `versImage`.
void Orbe::couvrirArc(cairo_surface_t* couverture, const cairo_matrix_t& versImage)
{
    cairo_t* c = cairo_create(couverture);
    cairo_set_matrix(c, &versImage);
    tracerArc(c);
    cairo_stroke(c);
    cairo_destroy(c);
    cairo_surface_flush(couverture);
}

// Le halo : un disque de 112 points en dégradé radial (c0 à 0,48 au rayon 34, c1 à 0,14 au rayon
// 73, transparent au rayon 112), à l'échelle de la respiration. Il ne change qu'avec la teinte :
// calculé une fois (boucle vectorisée, un quart recopié en miroir) à l'échelle 1 aux pixels de
// l'appareil, gardé, puis posé à chaque image sous l'échelle du moment, en bilinéaire. Le
// dégradé est lisse (ses coudes ne changent de pente que de 0,01 par point) : rééchantillonné,
// il s'écarte de moins d'un 255e du calcul exact, et sur la fenêtre c'est le serveur qui
// l'agrandit, sans rien recalculer ni renvoyer par image.
void Orbe::dessinerHalo(cairo_t* cr, double cx, double cy, double s, double rouge, Couleur c0, Couleur c1) const
{
    Caches& k = *caches_;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    const double resolution = resolutionLocale(cr);
    // Chaque pixel de l'image est écrit par le calcul exact : rien à dessiner avant.
    k.halo.preparer(112, resolution, CAIRO_FORMAT_ARGB32, {rouge}, [](cairo_t*) {}, [&](cairo_surface_t* image) {
        // Le disque exact pixel par pixel (l'image est centrée : un quart puis son miroir).
        const int cote = cairo_image_surface_get_width(image);
        unsigned char* d = cairo_image_surface_get_data(image);
        const int pas = cairo_image_surface_get_stride(image);
        const DegradeRadial degrade{34, 112, {static_cast<float>(c0.r), static_cast<float>(c0.g), static_cast<float>(c0.b)}, 0.48f,
                                    {static_cast<float>(c1.r), static_cast<float>(c1.g), static_cast<float>(c1.b)}, 0.14f};
        const int moitie = (cote + 1) / 2;
        for (int y = 0; y < moitie; ++y)
            ligneRadiale(reinterpret_cast<uint32_t*>(d + static_cast<ptrdiff_t>(y) * pas), moitie,
                         static_cast<float>(0.5 - cote / 2.0), static_cast<float>(y + 0.5 - cote / 2.0),
                         static_cast<float>(resolution), degrade);
        cairo_surface_mark_dirty(image);
        completerQuarts(image);
        cairo_surface_mark_dirty(image);
    });
    cairo_scale(cr, s, s);
    sourceMotif(cr, k.halo.motif());  // transparent au-delà de l'image
    cairo_paint(cr);
    cairo_restore(cr);
}

// La bande de lecture : l'empreinte dégradée vert → turquoise, vue par un masque de 40 points de
// haut (transparent → opaque → opaque → transparent) décalé de y, avec sa lueur verte. Le masque
// ne varie que d'une ligne à l'autre : l'empreinte dégradée (gardée en image) est multipliée
// ligne par ligne par lui dans une image de travail, dont l'alpha flouté donne la lueur ; les
// deux sont posés sans transformation.
void Orbe::dessinerBande(cairo_t* cr, double cx, double cy, double y) const
{
    Caches& k = *caches_;
    const Rect glyphe = Rect::centre(cx, cy, 70, 70);
    const Rect bande = Rect::centre(cx, cy + y, 110, 40);
    auto masque = [&] {
        return degradeVertical(bande, {{0, Couleurs::noir, 0}, {0, Couleurs::noir, 1}, {0, Couleurs::noir, 1},
                                       {0, Couleurs::noir, 0}});
    };
    k.eclaire.preparer(cr, glyphe, {}, [&](cairo_t* c) {
        sourceMotif(c, degradeVertical(Rect::centre(cx, cy, 58, 58), {{0, Couleurs::vert}, {0, Couleurs::turquoise}}));
        Glyphes::empreinte(c, cx, cy, 58);
    });
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double echelle = echelleAppareil(cr);
    cairo_surface_t* g = k.eclaire.image();
    const auto lignes = pixelsDe(cr, bande);
    if (!g || !lignes || m.xy != 0 || m.yx != 0) {
        // Transformation tournée (jamais sur la carte) : le chemin général de Cairo.
        auto eclaire = [&](cairo_t* c) {
            sourceMotif(c, k.eclaire.motif());
            cairo_pattern_t* motif = masque();
            cairo_mask(c, motif);
            cairo_pattern_destroy(motif);
        };
        avecOmbre(cr, bande, eclaire, Couleurs::vert, 0.8, 8);
        return;
    }
    // Les lignes communes à l'empreinte et à la bande, en pixels de l'appareil.
    const int gx = k.eclaire.x(), gy = k.eclaire.y();
    const int gl = cairo_image_surface_get_width(g), gh = cairo_image_surface_get_height(g);
    const int y0 = std::max(gy, lignes->y), y1 = std::min(gy + gh, lignes->y + lignes->h);
    if (y1 <= y0) return;
    const int h = y1 - y0;
    const double sigma = 4 * echelle;  // rayon 8 points : écart type 4
    const int marge = static_cast<int>(std::ceil(3 * sigma)) + 1;
    cairo_surface_t* image = k.bande.pret(CAIRO_FORMAT_ARGB32, gl, h, false);
    cairo_surface_t* lueur = k.lueurBande.pret(CAIRO_FORMAT_A8, gl + 2 * marge, h + 2 * marge, true);
    cairo_surface_t* colonne = k.masqueBande.pret(CAIRO_FORMAT_A8, 1, h, true);
    if (!image || !lueur || !colonne) return;
    // Le masque de chaque ligne, calculé par Cairo comme pour un masque ordinaire.
    cairo_t* c = cairo_create(colonne);
    cairo_matrix_t versColonne = m;
    versColonne.x0 -= gx;
    versColonne.y0 -= y0;
    cairo_set_matrix(c, &versColonne);
    sourceMotif(c, masque());
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(colonne);
    cairo_surface_flush(g);
    cairo_surface_flush(image);
    cairo_surface_flush(lueur);
    const unsigned char* dm = cairo_image_surface_get_data(colonne);
    const int pasMasque = cairo_image_surface_get_stride(colonne);
    const unsigned char* dg = cairo_image_surface_get_data(g);
    const int pasG = cairo_image_surface_get_stride(g);
    unsigned char* di = cairo_image_surface_get_data(image);
    const int pasImage = cairo_image_surface_get_stride(image);
    unsigned char* dl = cairo_image_surface_get_data(lueur);
    const int pasLueur = cairo_image_surface_get_stride(lueur);
    auto fois = [](uint32_t v, uint32_t k) {
        const uint32_t t = v * k + 128;
        return (t + (t >> 8)) >> 8;
    };
    for (int j = 0; j < h; ++j) {
        const uint32_t a = dm[j * pasMasque];
        const auto* source = reinterpret_cast<const uint32_t*>(dg + static_cast<ptrdiff_t>(y0 - gy + j) * pasG);
        auto* sortie = reinterpret_cast<uint32_t*>(di + static_cast<ptrdiff_t>(j) * pasImage);
        unsigned char* alpha = dl + static_cast<ptrdiff_t>(j + marge) * pasLueur + marge;
        for (int i = 0; i < gl; ++i) {
            const uint32_t p = source[i];
            const uint32_t pa = fois(p >> 24, a);
            sortie[i] = pa << 24 | fois((p >> 16) & 0xff, a) << 16 | fois((p >> 8) & 0xff, a) << 8 | fois(p & 0xff, a);
            alpha[i] = static_cast<unsigned char>(pa);
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_surface_mark_dirty(lueur);
    flouter(lueur, sigma);

    cairo_save(cr);
    cairo_identity_matrix(cr);
    source(cr, Couleurs::vert, 0.8);
    cairo_mask_surface(cr, lueur, gx - marge, y0 - marge);
    cairo_set_source_surface(cr, image, gx, y0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Orbe::dessiner(cairo_t* cr, double cx, double cy, double t) const
{
    Caches& k = *caches_;
    const double rouge = echec_.valeur(t);
    const Cle teinte{rouge};
    const Couleur c0 = Couleurs::melange(Couleurs::vert, Couleurs::alerte, rouge);
    const Couleur c1 = Couleurs::melange(Couleurs::turquoise, Couleurs::refus, rouge);
    const Rect anneau = Rect::centre(cx, cy, 136, 136);

    // 1. Halo.
    dessinerHalo(cr, cx, cy, echelleHalo(t), rouge, c0, c1);

    // 2. et 3. Ondes d'attente et de succès.
    const Rect orbe = Rect::centre(cx, cy, cote + 4, cote + 4);
    avecOpacite(cr, ondes_.valeur(t), orbe, [&] {
        onde(0, c1).dessiner(cr, cx, cy, t - debutAttente_);
        onde(1, c1).dessiner(cr, cx, cy, t - debutAttente_);
    });
    avecOpacite(cr, onde_.valeur(t), orbe, [&] { onde(2, c1).dessiner(cr, cx, cy, t - debutSucces_); });

    // 4. Anneau de piste.
    auto traitAnneau = [&](cairo_t* c, double opacite) {
        sourceMotif(c, degradeVertical(anneau, {{0, c0, opacite}, {0, c1, opacite}}));
        cairo_set_line_width(c, 3.5);
        cercle(c, cx, cy, 68 - 1.75);
        cairo_stroke(c);
    };
    k.piste.peindre(cr, anneau, teinte, [&](cairo_t* c) { traitAnneau(c, 0.3); });

    // 5. Anneau allumé, avec sa lueur verte (écart type 8 : 25 points de flou autour).
    k.allume.peindre(cr, anneau.retrait(-26), teinte, [&](cairo_t* c) {
        avecOmbre(c, anneau, [&](cairo_t* d) { traitAnneau(d, 1); }, Couleurs::vert, 0.9, 16);
    }, anneau_.valeur(t));

    // 6. L'arc : 36 % du cercle, de la queue transparente à la tête turquoise, avec sa lueur.
    dessinerArc(cr, cx, cy, angleArc(t) * pi / 180, c0, c1, arc_.valeur(t));

    // 8. Noyau, avec son ombre portée (écart type 5, 6 points plus bas).
    k.noyau.peindre(cr, Rect::centre(cx, cy, 158, 158), {}, [&](cairo_t* c) {
        avecOmbre(c, Rect::centre(cx, cy, 110, 110), [&](cairo_t* d) { disqueSombre(d, cx, cy, 55); },
                  Couleurs::noir, 0.55, 10, 0, 6);
    });

    // 9. Glyphe. L'empreinte est découpée au disque du noyau ; ce qui bouge (bande, sa lueur,
    // ligne de lecture) reste à moins de 55 points du centre, seule l'image fixe porte la découpe.
    const Rect carre = Rect::centre(cx, cy, 110, 110);
    avecOpacite(cr, empreinte_.valeur(t), carre, [&] {
        k.blanc.peindre(cr, carre, {}, [&](cairo_t* c) {
            cercle(c, cx, cy, 55);
            cairo_clip(c);
            source(c, Couleurs::blanc, 0.26);
            Glyphes::empreinte(c, cx, cy, 58);
        });
        const double y = balayage(t);
        dessinerBande(cr, cx, cy, y);
        const Rect ligne = Rect::centre(cx, cy + y, 84, 1.5);
        sourceMotif(cr, degradeHorizontal(ligne, {{0, Couleurs::turquoise, 0}, {0, Couleurs::turquoise, 0.9},
                                                  {0, Couleurs::turquoise, 0}}));
        capsule(cr, ligne);
        cairo_fill(cr);
    });
    k.rouge.peindre(cr, Rect::centre(cx, cy, 60, 60), {}, [&](cairo_t* c) {
        sourceMotif(c, degradeVertical(Rect::centre(cx, cy, 56, 56), {{0, Couleurs::alerte}, {0, Couleurs::refus}}));
        Glyphes::empreinte(c, cx, cy, 56);
    }, empreinteRouge_.valeur(t));
    const double coche = coche_.valeur(t);
    if (coche > 0.001) {
        cairo_save(cr);
        echelleAutour(cr, cx, cy, 0.2 + 0.8 * coche);
        k.coche.peindre(cr, Rect::centre(cx, cy, 82, 82), {}, [&](cairo_t* c) {
            avecOmbre(c, Rect::centre(cx, cy, 46, 46), [&](cairo_t* d) {
                sourceMotif(d, degradeVertical(Rect::centre(cx, cy, 46, 46), {{0, Couleurs::vert}, {0, Couleurs::turquoise}}));
                Glyphes::coche(d, cx, cy, 46);
            }, Couleurs::vert, 0.7, 10);
        }, coche);
        cairo_restore(cr);
    }
}
