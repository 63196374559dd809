#include "Carte/Calque.h"

#include "Carte/Images.h"

#include <algorithm>
#include <cmath>

double echelleAppareil(cairo_t* cr)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

namespace {
// Une image vide de la taille voulue : l'ancienne effacée si elle a la bonne taille et le bon
// format (pas de nouvelle allocation d'une image à l'autre), sinon une neuve.
cairo_surface_t* imageVide(cairo_surface_t* ancienne, cairo_format_t format, int l, int h)
{
    if (ancienne && cairo_image_surface_get_width(ancienne) == l && cairo_image_surface_get_height(ancienne) == h
        && cairo_image_surface_get_format(ancienne) == format) {
        cairo_t* c = cairo_create(ancienne);
        cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
        cairo_paint(c);
        cairo_destroy(c);
        return ancienne;
    }
    if (ancienne) cairo_surface_destroy(ancienne);
    cairo_surface_t* neuve = imageNeuve(format, l, h);
    if (cairo_surface_status(neuve) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(neuve);
        return nullptr;
    }
    return neuve;
}
}  // namespace

// --- Tampon

Tampon::~Tampon()
{
    if (image_) cairo_surface_destroy(image_);
}

cairo_surface_t* Tampon::pret(cairo_format_t format, int l, int h, bool effacer)
{
    if (image_ && cairo_image_surface_get_width(image_) == l && cairo_image_surface_get_height(image_) == h
        && cairo_image_surface_get_format(image_) == format) {
        if (effacer) image_ = imageVide(image_, format, l, h);
        return image_;
    }
    image_ = imageVide(image_, format, l, h);
    return image_;
}

// --- Calque

Calque::~Calque() { oublier(); }

void Calque::oublier()
{
    if (image_) cairo_surface_destroy(image_);
    image_ = nullptr;
    cle_ = {};
}

bool Calque::preparer(cairo_t* cr, const Rect& boite, const Cle& cle, const std::function<void(cairo_t*)>& dessin)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const auto pixels = pixelsDe(cr, boite);
    if (!pixels) return false;
    const int X0 = pixels->x, Y0 = pixels->y, l = pixels->l, h = pixels->h;
    x_ = X0;
    y_ = Y0;
    const double lineaire[4] = {m.xx, m.yx, m.xy, m.yy};
    const double reste[2] = {m.x0 - X0, m.y0 - Y0};
    if (image_ && cairo_image_surface_get_width(image_) == l && cairo_image_surface_get_height(image_) == h
        && std::equal(lineaire, lineaire + 4, lineaire_) && reste[0] == reste_[0] && reste[1] == reste_[1]
        && cle == cle_)
        return true;

    image_ = imageVide(image_, format_, l, h);
    if (!image_) return false;
    cairo_t* c = cairo_create(image_);
    cairo_matrix_t local = m;
    local.x0 = reste[0];
    local.y0 = reste[1];
    cairo_set_matrix(c, &local);
    dessin(c);
    const bool ok = cairo_status(c) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(c);
    if (!ok) {
        oublier();
        return false;
    }
    std::copy(lineaire, lineaire + 4, lineaire_);
    reste_[0] = reste[0];
    reste_[1] = reste[1];
    cle_ = cle;
    ++constructions_;
    return true;
}

cairo_pattern_t* Calque::motif() const
{
    if (!image_) return cairo_pattern_create_rgba(0, 0, 0, 0);
    cairo_pattern_t* motif = cairo_pattern_create_for_surface(image_);
    // Du repère de l'utilisateur aux pixels de l'image : la transformation de la préparation.
    cairo_matrix_t m;
    cairo_matrix_init(&m, lineaire_[0], lineaire_[1], lineaire_[2], lineaire_[3], reste_[0], reste_[1]);
    cairo_pattern_set_matrix(motif, &m);
    return motif;
}

void Calque::peindre(cairo_t* cr, const Rect& boite, const Cle& cle, const std::function<void(cairo_t*)>& dessin,
                     double opacite)
{
    if (opacite <= 0.001) return;
    if (!preparer(cr, boite, cle, dessin)) {
        avecOpacite(cr, opacite, [&] {
            cairo_save(cr);
            dessin(cr);
            cairo_restore(cr);
        });
        return;
    }
    cairo_save(cr);
    sourceMotif(cr, motif());
    if (opacite >= 0.999) cairo_paint(cr);
    else cairo_paint_with_alpha(cr, opacite);
    cairo_restore(cr);
}

// --- ImageLocale

ImageLocale::~ImageLocale() { oublier(); }

void ImageLocale::oublier()
{
    if (image_) cairo_surface_destroy(image_);
    image_ = nullptr;
    cle_ = {};
}

void ImageLocale::preparer(double demiCote, double resolution, cairo_format_t format, const Cle& cle,
                           const std::function<void(cairo_t*)>& dessin,
                           const std::function<void(cairo_surface_t*)>& finir)
{
    if (image_ && demiCote == demiCote_ && resolution == resolution_ && format == format_ && cle == cle_) return;
    const int cote = std::clamp(static_cast<int>(std::ceil(2 * demiCote * resolution)) + 2, 1, 4096);
    image_ = imageVide(image_, format, cote, cote);
    if (!image_) return;
    cairo_t* c = cairo_create(image_);
    cairo_translate(c, cote / 2.0, cote / 2.0);
    cairo_scale(c, resolution, resolution);
    dessin(c);
    cairo_destroy(c);
    if (finir) finir(image_);
    demiCote_ = demiCote;
    resolution_ = resolution;
    format_ = format;
    cle_ = cle;
    ++constructions_;
}

cairo_pattern_t* ImageLocale::motif() const
{
    if (!image_) return cairo_pattern_create_rgba(0, 0, 0, 0);
    cairo_pattern_t* motif = cairo_pattern_create_for_surface(image_);
    const double demi = cairo_image_surface_get_width(image_) / 2.0;
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, resolution_, resolution_);
    m.x0 = demi;
    m.y0 = demi;
    cairo_pattern_set_matrix(motif, &m);
    cairo_pattern_set_filter(motif, CAIRO_FILTER_BILINEAR);
    return motif;
}
