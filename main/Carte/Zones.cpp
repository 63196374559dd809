/*
 * Draws and updates two input areas, one for a password and one for a six-digit code, each placed
 * under a round emblem. On a model change, suivre retargets the animations, and dessiner then
 * reads their values at time t, painting through cached layers. Both areas share the geometry
 * helpers and the refusal tint, a value running from 0 to 1. The password area holds its own text
 * buffer plus a separate dot count, which can outlive the text while a submission is being
 * checked. The code area stores no digits and reads them from the model. Positions are derived
 * from the frame passed in, so clicks and drawing agree.
 */
#include "Carte/Zones.h"

#include "Carte/Glyphes.h"
#include "Carte/Texte.h"
#include "Socle/Processus.h"

#include <algorithm>

namespace {
constexpr double hauteurEmbleme = 126;
constexpr double espacement = 20;
constexpr double changementRefus = 0.25;

struct Teinte {
    Couleur t0, t1;
};
// Mixes both gradient colours by the same refusal amount: 0 gives the resting green and turquoise,
// and values in between follow the animation, so emblem and caret change colour together.
Teinte teinte(double refus)
{
    return {Couleurs::melange(Couleurs::vert, Couleurs::alerte, refus),
            Couleurs::melange(Couleurs::turquoise, Couleurs::refus, refus)};
}

// Haut du bloc emblème + saisie, centré dans le cadre de 224.
double hautBloc(const Rect& cadre, double hauteurSaisie)
{
    // With a frame 224 high and a 44 high field, the block measures 126 + 20 + 44 = 190, which
    // leaves 17 above and below. The emblem centre is then at 17 + 63 = 80 and the field starts at
    // 163.
    return cadre.y + (cadre.h - (hauteurEmbleme + espacement + hauteurSaisie)) / 2;
}

// L'emblème centré sur (cx, cy) ; `icone` dessine le symbole avec la source posée.
void embleme(cairo_t* cr, double cx, double cy, double refus, double opaciteIcone,
             void (*icone)(cairo_t*, double, double, double))
{
    const Teinte t = teinte(refus);
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, 22, cx, cy, 78);
    cairo_pattern_add_color_stop_rgba(halo, 0, t.t0.r, t.t0.g, t.t0.b, 0.36);
    cairo_pattern_add_color_stop_rgba(halo, 0.5, t.t1.r, t.t1.g, t.t1.b, 0.1);
    cairo_pattern_add_color_stop_rgba(halo, 1, t.t1.r, t.t1.g, t.t1.b, 0);
    sourceMotif(cr, halo);
    // The halo's radius of 78 exceeds half the emblem height (63), so it spills 15 past the block
    // on each side. It takes no part in the layout.
    cercle(cr, cx, cy, 78);
    cairo_fill(cr);

    const Rect anneau = Rect::centre(cx, cy, 96, 96);
    avecOmbre(cr, anneau, [&](cairo_t* c) {
        const Rect disque = Rect::centre(cx, cy, 78, 78);
        sourceMotif(c, degradeVertical(disque, {{0, Couleurs::gris(0.16)}, {0, Couleurs::gris(0.055)}}));
        cercle(c, cx, cy, 39);
        cairo_fill(c);
        sourceMotif(c, degradeVertical(disque, {{0, Couleurs::blanc, 0.3}, {0, Couleurs::blanc, 0.04}}));
        cairo_set_line_width(c, 1);
        cercle(c, cx, cy, 38.5);
        cairo_stroke(c);
        // The ring grows more opaque with the refusal, from 0.55 at rest to 0.85 at full refusal.
        const double o = 0.55 + 0.3 * refus;
        sourceMotif(c, degradeVertical(anneau, {{0, t.t0, o}, {0, t.t1, o}}));
        cairo_set_line_width(c, 2);
        cercle(c, cx, cy, 47);
        cairo_stroke(c);
    }, Couleurs::noir, 0.55, 8, 0, 5);

    avecOpacite(cr, opaciteIcone, [&] {
        sourceMotif(cr, degradeVertical(Rect::centre(cx, cy, 30, 30), {{0, t.t0}, {0, t.t1}}));
        icone(cr, cx, cy, 30);
    });
}

// L'emblème gardé en image tant que sa teinte et l'opacité de son icône ne changent pas.
void embleme(Calque& calque, cairo_t* cr, double cx, double cy, double refus, double opaciteIcone,
             void (*icone)(cairo_t*, double, double, double))
{
    // Halo de 78 points de rayon ; l'ombre du disque (écart type 4, 5 points plus bas) reste en deçà.
    calque.peindre(cr, Rect::centre(cx, cy, 160, 160), {refus, opaciteIcone},
                   [&](cairo_t* c) { embleme(c, cx, cy, refus, opaciteIcone, icone); });
}
}  // namespace

// --- Mot de passe

ZoneMotDePasse::ZoneMotDePasse(const ModeleCarte& m, double t)
    : saisie_(std::make_shared<TamponSecret>()), apercu_(m.apercu), actif_(!m.apercu)
{
    // No animation here: an area created on an already refused model starts in the refusal tint
    // instead of fading to it.
    viserRefus(m, t, false);
    // Le processus finit sans détruire ses vues : le texte est effacé avant.
    avantLaFin([faible = std::weak_ptr<TamponSecret>(saisie_)] {
        // The callback holds a weak pointer, so it does not prolong the buffer's life, and it does
        // nothing if the area has already gone.
        if (auto tampon = faible.lock()) tampon->effacer();
    });
}

// The dot count is part of the test, so the first typed character ends the refusal look even
// though the model still carries its message.
bool ZoneMotDePasse::refuse(const ModeleCarte& m) const
{
    return m.etat.est(Etat::Cas::saisie) && m.etat.message && caracteres_ == 0;
}

void ZoneMotDePasse::viserRefus(const ModeleCarte& m, double t, bool anime)
{
    const double cible = refuse(m) ? 1 : 0;
    // Retargeting happens only when the target differs. This runs at each model change and
    // keystroke, and an unchanged target leaves a running transition alone.
    if (cible != refus_.cible())
        refus_.viser(cible, t, anime ? std::optional(Animation::avec(Courbe::entreeSortie, changementRefus)) : std::nullopt);
}

void ZoneMotDePasse::vider()
{
    // Text and dot count are reset together; clearing only the text would leave dots on screen
    // with nothing behind them.
    saisie_->effacer();
    caracteres_ = 0;
}

void ZoneMotDePasse::suivre(const ModeleCarte& avant, const ModeleCarte& m, double t)
{
    // Un refus du modèle vide le champ et lui rend le focus.
    if (m.etat != avant.etat && m.etat.est(Etat::Cas::saisie) && m.etat.message) {
        // This runs only when the state has changed, so a message that stays in the model does not
        // wipe what the user types afterwards.
        vider();
        actif_ = !m.apercu;
    }
    // Hors vérification, les points montrés sont ceux du texte (effacé après une soumission).
    if (!m.etat.est(Etat::Cas::verification) && saisie_->vide()) caracteres_ = 0;
    // Comes last because refuse reads caracteres_, which the lines above may have just set to
    // zero.
    viserRefus(m, t, true);
}

void ZoneMotDePasse::taper(std::string_view texte, const ModeleCarte& m, double t)
{
    if (m.etat.est(Etat::Cas::verification) || texte.empty()) return;
    if (caracteres_ > 0 && saisie_->vide()) caracteres_ = 0;  // texte déjà soumis et effacé
    // If the buffer does not take the text, the dot count stays as it was, so dots and stored
    // characters keep matching.
    if (!saisie_->ajouter(texte)) return;
    // Counts the bytes that are not UTF-8 continuation bytes. For "é" (C3 A9), C3 counts and A9
    // does not, which gives one dot.
    for (const char c : texte) caracteres_ += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    viserRefus(m, t, true);
}

void ZoneMotDePasse::effacerDernier(const ModeleCarte& m, double t)
{
    // The empty test also protects the size() - 1 below, which would wrap around on an unsigned
    // zero.
    if (m.etat.est(Etat::Cas::verification) || saisie_->vide()) return;
    // Un caractère UTF-8 entier.
    const std::string_view texte = saisie_->vue();
    // Steps back to the first byte of the last character. With "aé" (61 C3 A9), fin starts at 2,
    // A9 is a continuation byte, so fin becomes 1 and stops on C3; truncating to 1 leaves "a".
    size_t fin = texte.size() - 1;
    while (fin > 0 && (static_cast<unsigned char>(texte[fin]) & 0xC0) == 0x80) --fin;
    saisie_->tronquer(fin);
    if (caracteres_ > 0) --caracteres_;
    // If the model still holds its message, erasing the last character makes refuse true again and
    // the red tint returns.
    viserRefus(m, t, true);
}

// With enCours true, the buffer is empty while caracteres_ stays above zero. Other methods must
// therefore not take the dot count as proof that there is text.
void ZoneMotDePasse::apresSoumission(bool enCours)
{
    saisie_->effacer();
    if (!enCours) caracteres_ = 0;
}

Rect ZoneMotDePasse::champ(const Rect& cadre)
{
    // In a 320 by 224 frame at the origin this gives x = 160 - 130 = 30 and y = 163, for a field
    // 260 by 44.
    return {cadre.cx() - 130, hautBloc(cadre, 44) + hauteurEmbleme + espacement, 260, 44};
}

Rect ZoneMotDePasse::fleche(const Rect& cadre)
{
    const double haut = hautBloc(cadre, 44) + hauteurEmbleme + espacement;
    const double droite = cadre.cx() + 130 - 7;
    // In the same frame the button spans x 253 to 283 and y 170 to 200, which leaves a margin of 7
    // at the right, top and bottom of the field.
    return Rect::centre(droite - 15, haut + 22, 30, 30);
}

bool ZoneMotDePasse::flecheActive(const ModeleCarte& m) const
{
    // Tests the buffer and not the dot count, since dots can remain after the text has been
    // submitted and erased.
    return !saisie_->vide() && !m.etat.est(Etat::Cas::verification);
}

void ZoneMotDePasse::dessiner(cairo_t* cr, const Rect& cadre, const ModeleCarte& m, double t) const
{
    const double refus = refus_.valeur(t);
    const double haut = hautBloc(cadre, 44);
    const bool verification = m.etat.est(Etat::Cas::verification);
    embleme(embleme_, cr, cadre.cx(), haut + hauteurEmbleme / 2, refus, verification ? 0.55 : 1, Glyphes::cadenas);

    const Rect zone{cadre.cx() - 130, haut + hauteurEmbleme + espacement, 260, 44};
    const Rect bouton = fleche(cadre);
    // The text starts 20 inside the field and stops 8 before the button: x 50 to 245 in a 320 wide
    // frame.
    const Rect texte{zone.x + 20, zone.y, bouton.x - 8 - (zone.x + 20), zone.h};
    // Un point par caractère, jamais le texte.
    std::string points;
    for (size_t i = 0; i < caracteres_; ++i) points += "\u2022";
    const bool vide = caracteres_ == 0;
    champ_.peindre(cr, zone.retrait(-2), Cle({refus, actif_ ? 1.0 : 0.0, vide ? 1.0 : 0.0, indication_}, points),
                   [&](cairo_t* c) {
        dessinerChamp(c, zone, texte, refus, vide, points);
    });
    fleche_.peindre(cr, bouton.retrait(-2), {flecheActive(m) ? 1.0 : 0.0}, [&](cairo_t* c) {
        avecOpacite(c, flecheActive(m) ? 1 : 0.35, [&] {
            sourceMotif(c, degradeHorizontal(bouton, {{0, Couleurs::vert}, {0, Couleurs::turquoise}}));
            cercle(c, bouton.cx(), bouton.cy(), 15);
            cairo_fill(c);
            source(c, Couleurs::noir);
            Glyphes::fleche(c, bouton.cx(), bouton.cy(), 13);
        });
    });
}

void ZoneMotDePasse::oublier()
{
    embleme_.oublier();
    champ_.oublier();
    fleche_.oublier();
}

void ZoneMotDePasse::dessinerChamp(cairo_t* cr, const Rect& zone, const Rect& texte, double refus, bool vide,
                                   const std::string& points) const
{
    source(cr, Couleurs::blanc, 0.1);
    capsule(cr, zone);
    cairo_fill(cr);
    if (refus > 0.001) {
        const Couleur bord = Couleurs::melange(actif() ? Couleurs::turquoise : Couleurs::blanc, Couleurs::refus, refus);
        // Opacity slides from its resting value to 0.85. At refus = 0.5, a focused field gets 0.75
        // + 0.10 × 0.5 = 0.80 and an unfocused one 0.18 + 0.67 × 0.5 = 0.515.
        const double o = (actif() ? 0.75 : 0.18) + ((0.85) - (actif() ? 0.75 : 0.18)) * refus;
        source(cr, bord, o);
    } else if (actif()) {
        source(cr, Couleurs::turquoise, 0.75);
    } else {
        source(cr, Couleurs::blanc, 0.18);
    }
    cairo_set_line_width(cr, 1);
    // Inset by half the line width so the stroke stays within the capsule.
    capsule(cr, zone.retrait(0.5));
    cairo_stroke(cr);

    StyleTexte style;
    style.police = {15, 400, false};
    style.alignement = Alignement::gauche;
    if (vide) {
        style.opacite = indication_;
        dessinerTexte(cr, indication, texte, style);
    } else {
        cairo_save(cr);
        cairo_rectangle(cr, texte.x, texte.y, texte.l, texte.h);
        // The clip keeps a long row of dots from running under the arrow button; the save and
        // restore around it confine it to this text.
        cairo_clip(cr);
        dessinerTexte(cr, points, texte, style);
        cairo_restore(cr);
    }
}

// --- Code

ZoneCode::ZoneCode(const ModeleCarte& m, double t) : apercu_(m.apercu), actif_(!m.apercu), naissance_(t)
{
    refus_.viser(refuse(m) ? 1 : 0, t, std::nullopt);
    // Digits already in the model appear at full size at once, without the entrance animation used
    // by suivre.
    for (int i = 0; i < 6; ++i) chiffres_[i].viser(i < static_cast<int>(m.chiffres.size()) ? 1 : 0, t, std::nullopt);
}

bool ZoneCode::refuse(const ModeleCarte& m) const
{
    return m.etat.est(Etat::Cas::code) && m.etat.message && m.chiffres.empty();
}

void ZoneCode::suivre(const ModeleCarte&, const ModeleCarte& m, double t)
{
    const double cible = refuse(m) ? 1 : 0;
    if (cible != refus_.cible()) refus_.viser(cible, t, Animation::avec(Courbe::entreeSortie, changementRefus));
    for (int i = 0; i < 6; ++i) {
        const double present = i < static_cast<int>(m.chiffres.size()) ? 1 : 0;
        // Going from "12" to "123" changes the target of index 2 alone; the other five keep their
        // current animation.
        if (present != chiffres_[i].cible()) chiffres_[i].viser(present, t, Animation::avec(Courbe::sortie, 0.12));
    }
}

void ZoneCode::oublier()
{
    embleme_.oublier();
    for (Calque& c : boites_) c.oublier();
    for (Calque& c : chiffresImages_) c.oublier();
}

Rect ZoneCode::champ(const Rect& cadre)
{
    const Rect premiere = boite(cadre, 0), derniere = boite(cadre, 5);
    // Spans from the left of box 0 to the right of box 5, so a click in a gap between boxes also
    // counts.
    return {premiere.x, premiere.y, derniere.x + derniere.l - premiere.x, premiere.h};
}

Rect ZoneCode::boite(const Rect& cadre, int i)
{
    const double haut = hautBloc(cadre, 46) + hauteurEmbleme + espacement;
    const double largeurTotale = 6 * 36 + 5 * 6 + 12;
    // The total is 216 + 30 + 12 = 258. In a 320 wide frame box 0 starts at 31, box 2 ends at 151
    // and box 3 starts at 169: the extra 12 widens the middle gap from 6 to 18.
    const double x = cadre.cx() - largeurTotale / 2 + i * (36 + 6) + (i >= 3 ? 12 : 0);
    return {x, haut, 36, 46};
}

void ZoneCode::dessiner(cairo_t* cr, const Rect& cadre, const ModeleCarte& m, double t) const
{
    const double refus = refus_.valeur(t);
    const Teinte tt = teinte(refus);
    embleme(embleme_, cr, cadre.cx(), hautBloc(cadre, 46) + hauteurEmbleme / 2, refus, 1, Glyphes::cle);

    const int n = static_cast<int>(m.chiffres.size());
    // Le curseur clignote 0,5 s après l'apparition ; fixe dans un aperçu.
    const double clignote = m.apercu ? 1
        : Repetition{Animation::avec(Courbe::entreeSortie, 0.55), true, 0.5}.phase(t - naissance_);
    for (int i = 0; i < 6; ++i) {
        const Rect r = boite(cadre, i);
        const bool rempli = i < n;
        // The current box is the first empty one. With six digits n is 6, which no index reaches,
        // so there is none.
        const bool courant = i == n && (actif() || m.apercu);
        auto dessinBoite = [&](cairo_t* c) {
            source(c, Couleurs::blanc, rempli ? 0.14 : 0.08);
            rectangleContinu(c, r, 11);
            cairo_fill(c);
            const double epaisseur = courant ? 1.5 : 1;
            // The order sets the priority: a refusal still fading out hides the green of a
            // complete code, which in turn comes before the current and plain outlines.
            if (refus > 0.001) source(c, Couleurs::refus, 0.85 * refus);
            else if (n == 6) source(c, Couleurs::vert, 0.75);
            else if (courant) source(c, Couleurs::turquoise, 0.9);
            else source(c, Couleurs::blanc, rempli ? 0.3 : 0.16);
            cairo_set_line_width(c, epaisseur);
            // The radius shrinks with the inset to keep the corners parallel: a 1.5 line gives an
            // inset of 0.75 and a radius of 10.25.
            rectangleContinu(c, r.retrait(epaisseur / 2), 11 - epaisseur / 2);
            cairo_stroke(c);
        };
        // La boîte (et la lueur de la boîte courante, écart type 4) gardée en image.
        boites_[i].peindre(cr, r.retrait(-14), {rempli ? 1.0 : 0.0, courant ? 1.0 : 0.0, refus, n == 6 ? 1.0 : 0.0},
                           [&](cairo_t* c) {
                               if (courant) avecOmbre(c, r, dessinBoite, Couleurs::turquoise, 0.45, 8);
                               else dessinBoite(c);
                           });

        const double present = chiffres_[i].valeur(t);
        // After a deletion, present is still fading although the box is no longer filled. This
        // branch then holds the caret back until the fade ends.
        if (rempli || present > 0.001) {
            const std::string chiffre = rempli ? m.chiffres.substr(static_cast<size_t>(i), 1) : std::string();
            // Le chiffre gardé en image ; pendant son apparition, l'échelle change la transformation
            // et le refait à chaque image.
            cairo_save(cr);
            // The digit grows from 60% to full size around the box centre; present = 0.5 gives a
            // scale of 0.8.
            echelleAutour(cr, r.cx(), r.cy(), 0.6 + 0.4 * present);
            chiffresImages_[i].peindre(cr, r.retrait(-6), Cle({}, chiffre), [&](cairo_t* c) {
                StyleTexte style;
                style.police = {24, 600, true};
                dessinerTexte(c, chiffre, r, style);
            }, present);
            cairo_restore(cr);
        } else if (courant) {
            const Rect curseur = Rect::centre(r.cx(), r.cy(), 2, 22);
            // The caret's opacity moves between 0.15 and 1 as clignote goes from 0 to 1, so it
            // dims without vanishing; a preview's fixed 1 shows it in full.
            avecOpacite(cr, 0.15 + 0.85 * clignote, curseur.retrait(-2), [&] {
                sourceMotif(cr, degradeVertical(curseur, {{0, tt.t0}, {0, tt.t1}}));
                capsule(cr, curseur);
                cairo_fill(cr);
            });
        }
    }
}
