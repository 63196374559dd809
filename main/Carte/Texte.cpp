#include "Carte/Texte.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <tuple>
#include <vector>

namespace {
PangoContext* nouveauContexte(PangoFontMap* carte)
{
    PangoContext* c = pango_font_map_create_context(carte);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(c, FALSE);
    pango_context_set_base_dir(c, PANGO_DIRECTION_LTR);
    return c;
}

// Le contexte préparé sur un fil de fond par chaufferPolices, rendu au fil principal une fois
// ce fil fini (il ne s'en sert plus). Ni promesse ni call_once : l'exécutable porte sa propre
// bibliothèque C++, dont le module prendrait ces symboles-là.
struct Prepare {
    std::mutex verrou;
    std::condition_variable fini;
    bool lance = false, pret = false;
    PangoContext* contexte = nullptr;
};

Prepare& prepare()
{
    static Prepare p;
    return p;
}

PangoContext* contexte()
{
    // Un contexte pour tout le processus (fil principal seulement) : celui dont le fil de fond
    // a déjà ouvert les polices, sinon un neuf.
    static PangoContext* ctx = nullptr;
    if (ctx) return ctx;
    Prepare& p = prepare();
    {
        std::unique_lock<std::mutex> v(p.verrou);
        if (p.lance) p.fini.wait(v, [&] { return p.pret; });
        ctx = p.contexte;
    }
    if (!ctx) ctx = nouveauContexte(pango_cairo_font_map_get_default());
    return ctx;
}

PangoFontDescription* description(const Police& police)
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, police.arrondie ? "Quicksand,Inter,DejaVu Sans,sans-serif"
                                                         : "Inter,DejaVu Sans,sans-serif");
    pango_font_description_set_weight(d, static_cast<PangoWeight>(police.poids));
    pango_font_description_set_absolute_size(d, police.taille * PANGO_SCALE);
    return d;
}

PangoLayout* nouvelleMiseEnPage(const std::string& texte, const Police& police)
{
    PangoLayout* mise = pango_layout_new(contexte());
    PangoFontDescription* d = description(police);
    pango_layout_set_font_description(mise, d);
    pango_font_description_free(d);
    pango_layout_set_single_paragraph_mode(mise, TRUE);
    pango_layout_set_text(mise, texte.c_str(), static_cast<int>(texte.size()));
    return mise;
}

// Les mises en page déjà faites, par texte, police et largeur de troncature (0 : aucune) : une
// image de la carte redessine les mêmes textes, leur mise en forme (HarfBuzz, fontconfig) ne
// se refait pas. Bornée : vidée quand elle déborde (les textes d'une carte sont peu nombreux).
struct Mise {
    PangoLayout* mise;
    PangoRectangle logique;
};
using CleMise = std::tuple<std::string, double, int, bool, int>;

const Mise& miseEnPage(const std::string& texte, const Police& police, int troncature = 0)
{
    static std::map<CleMise, Mise> cache;
    const CleMise cle{texte, police.taille, police.poids, police.arrondie, troncature};
    if (auto i = cache.find(cle); i != cache.end()) return i->second;
    if (cache.size() >= 256) {
        for (auto& [c, m] : cache) g_object_unref(m.mise);
        cache.clear();
    }
    PangoLayout* mise = nouvelleMiseEnPage(texte, police);
    if (troncature > 0) {
        pango_layout_set_width(mise, troncature);
        pango_layout_set_ellipsize(mise, PANGO_ELLIPSIZE_END);
    }
    Mise m{mise, {}};
    pango_layout_get_extents(mise, nullptr, &m.logique);
    return cache.emplace(cle, m).first->second;
}
}  // namespace

void chaufferPolices(const std::vector<Police>& polices)
{
    static bool fait = false;
    if (std::exchange(fait, true)) return;
    // La carte de polices du fil principal se prépare ici, sur un fil de fond, pendant que GTK
    // s'ouvre : fontconfig lu, les faces ouvertes et mesurées une fois. Le fil principal la
    // prend (contexte) quand ce fil a fini ; sa première mesure l'attend au besoin.
    Prepare& p = prepare();
    {
        std::lock_guard<std::mutex> v(p.verrou);
        p.lance = true;
    }
    std::thread([polices, &p] {
        PangoFontMap* carte = pango_cairo_font_map_new();
        PangoContext* c = nouveauContexte(carte);
        g_object_unref(carte);  // tenue par le contexte
        for (const Police& police : polices) {
            PangoLayout* mise = pango_layout_new(c);
            PangoFontDescription* d = description(police);
            pango_layout_set_font_description(mise, d);
            pango_font_description_free(d);
            pango_layout_set_text(mise, "Ag", -1);
            PangoRectangle r;
            pango_layout_get_extents(mise, nullptr, &r);
            g_object_unref(mise);
        }
        {
            std::lock_guard<std::mutex> v(p.verrou);
            p.contexte = c;
            p.pret = true;
        }
        p.fini.notify_all();
    }).detach();
}

double hauteurLigne(const Police& police)
{
    return static_cast<double>(miseEnPage("Ag", police).logique.height) / PANGO_SCALE;
}

double largeurTexte(const std::string& texte, const Police& police)
{
    return static_cast<double>(miseEnPage(texte, police).logique.width) / PANGO_SCALE;
}

double facteurReduction(double largeurNaturelle, double largeur, double reductionMin)
{
    if (largeurNaturelle <= largeur || largeurNaturelle <= 0) return 1;
    return std::max(reductionMin, largeur / largeurNaturelle);
}

void dessinerTexte(cairo_t* cr, const std::string& texte, const Rect& cadre, const StyleTexte& style)
{
    if (texte.empty()) return;
    const Mise* m = &miseEnPage(texte, style.police);
    double largeur = static_cast<double>(m->logique.width) / PANGO_SCALE;
    const double hauteur = static_cast<double>(m->logique.height) / PANGO_SCALE;
    const double f = facteurReduction(largeur, cadre.l, style.reductionMin);
    if (largeur * f > cadre.l + 0.01) {
        // Même réduit au plus, il ne tient pas : on le tronque.
        m = &miseEnPage(texte, style.police, std::max(1, static_cast<int>(cadre.l / f * PANGO_SCALE)));
        largeur = static_cast<double>(m->logique.width) / PANGO_SCALE;
    }
    const PangoRectangle& logique = m->logique;
    const double x = style.alignement == Alignement::centre ? cadre.x + (cadre.l - largeur * f) / 2 : cadre.x;
    const double y = cadre.y + (cadre.h - hauteur * f) / 2;

    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, f, f);
    cairo_translate(cr, -static_cast<double>(logique.x) / PANGO_SCALE, 0);
    const Rect encre{0, 0, largeur, hauteur};
    if (style.peindre) {
        cairo_new_path(cr);
        pango_cairo_layout_path(cr, m->mise);
        style.peindre(cr, encre);
        cairo_fill(cr);
    } else {
        source(cr, style.couleur, style.opacite);
        pango_cairo_show_layout(cr, m->mise);
    }
    cairo_restore(cr);
}
