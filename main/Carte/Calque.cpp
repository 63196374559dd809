/*
 * Draws through off-screen images, so that unchanging content is rendered once and then only
 * composed. A kept layer is checked against the size, transform and key of its last build, and its
 * drawing function runs again only on a difference; painting it then composes the image, which may
 * first move to the server. The local image works alike but leaves the transform to its pattern.
 * Shadows, glows and blurred layers share one routine that draws, blurs, optionally tints,
 * composes and discards. Patterns handed out belong to the caller.
 */
#include "Carte/Calque.h"

#include "Carte/Flou.h"
#include "Carte/Images.h"
#include "Carte/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>

// The determinant is the factor by which areas grow, so its root is the mean length scale: a
// rotation leaves it at 1, and scales of 4 and 1 give 2. The absolute value keeps a mirrored
// transform from giving the root of a negative number.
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
        // CLEAR writes transparent pixels whatever the source is; a plain transparent paint would
        // leave the old content in place.
        cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
        cairo_paint(c);
        cairo_destroy(c);
        return ancienne;
    }
    // The old surface is gone from here on, even if the new allocation fails. The caller must
    // therefore store the returned pointer over the one it passed in.
    if (ancienne) cairo_surface_destroy(ancienne);
    cairo_surface_t* neuve = imageNeuve(format, l, h);
    // Cairo signals a failed creation through the surface status, so it is turned into nullptr and
    // callers have a single test to make.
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

// The surface stays owned by the buffer and is valid until a call with another size or format
// replaces it. With `effacer` false and a matching image, the previous pixels are still there, so
// the caller has to overwrite all of them.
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

// L'image (du processus ou du serveur) et les pixels rendus.
void Calque::rendreImage()
{
    if (image_) {
        // Finie d'abord : une référence qui traînerait ne lirait plus les pixels rendus.
        cairo_surface_finish(image_);
        cairo_surface_destroy(image_);
    }
    image_ = nullptr;
    surServeur_ = false;
    // Unmapped only after the surface using these pixels is finished. The length must be the one
    // given to mmap, which is why pointer and capacity are reset together.
    if (pixels_) munmap(pixels_, capacite_);
    pixels_ = nullptr;
    capacite_ = 0;
}

// Une image du processus effacée de l × h pixels sur les pixels du calque, agrandis au besoin.
bool Calque::imageVierge(int l, int h)
{
    if (image_) {
        // Only the surface goes; the mapping under it stays for the next image. Finishing it first
        // detaches any remaining reference from pixels about to be cleared or unmapped.
        cairo_surface_finish(image_);
        cairo_surface_destroy(image_);
        image_ = nullptr;
    }
    if (surServeur_) {
        surServeur_ = false;
        if (pixels_) munmap(pixels_, capacite_);
        pixels_ = nullptr;
        capacite_ = 0;
    }
    // Cairo chooses the row length for its alignment needs and returns -1 for a width it cannot
    // handle, which the next test rejects along with an empty height.
    const int pas = cairo_format_stride_for_width(format_, l);
    if (pas <= 0 || h <= 0) return false;
    const size_t octets = static_cast<size_t>(pas) * static_cast<size_t>(h);
    if (octets > capacite_) {
        if (pixels_) munmap(pixels_, capacite_);
        const size_t page = 4096;
        // An eighth of margin, then rounding up to whole pages. For 400 × 100 in ARGB32: 160000
        // bytes, 180000 with the margin, 180224 once rounded to 44 pages, so slightly larger
        // images later fit without a new mapping.
        const size_t capacite = (octets + octets / 8 + page - 1) / page * page;
        void* p = mmap(nullptr, capacite, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            // The previous mapping has already been released, so both fields must forget it;
            // otherwise rendreImage would unmap it a second time.
            pixels_ = nullptr;
            capacite_ = 0;
            return false;
        }
        pixels_ = static_cast<unsigned char*>(p);  // neuve : déjà à zéro
        capacite_ = capacite;
    } else {
        // Only the bytes this image will use are cleared. The rest of the mapping may hold old
        // pixels, and a later, larger image clears its own range in turn.
        std::memset(pixels_, 0, octets);
    }
    image_ = cairo_image_surface_create_for_data(pixels_, format_, l, h, pas);
    if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image_);
        image_ = nullptr;
        return false;
    }
    return true;
}

// A null image is enough to make the next preparer rebuild, so the recorded size and transform can
// stay as they are. The build counter is kept too.
void Calque::oublier()
{
    rendreImage();
    resservi_ = false;
    cle_ = {};
}

bool Calque::preparer(cairo_t* cr, const Rect& boite, const Cle& cle, const std::function<void(cairo_t*)>& dessin)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const auto pixels = pixelsDe(cr, boite);
    if (!pixels) return false;
    const int X0 = pixels->x, Y0 = pixels->y, l = pixels->l, h = pixels->h;
    // Updated even when the image is reused: after a move by whole pixels the content is still
    // right, but its place on the device has changed.
    x_ = X0;
    y_ = Y0;
    const double lineaire[4] = {m.xx, m.yx, m.xy, m.yy};
    // What remains of the translation once the image origin is removed. At scale 1 with x0 =
    // 100.25 and a box at x = 10, the origin is 109 and the remainder -8.75; moved by 3 pixels,
    // they become 112 and -8.75, so the image still matches.
    const double reste[2] = {m.x0 - X0, m.y0 - Y0};
    // The comparison is exact on purpose: a rotation, a scale or a shift by a fraction of a pixel
    // changes the antialiasing, so the slightest difference leads to a redraw.
    if (image_ && l == l_ && h == h_ && std::equal(lineaire, lineaire + 4, lineaire_) && reste[0] == reste_[0]
        && reste[1] == reste_[1] && cle == cle_) {
        resservi_ = true;
        return true;
    }
    resservi_ = false;
    if (!imageVierge(l, h)) {
        // The old image is already lost here, so the key goes with it and the next call starts
        // from nothing.
        oublier();
        return false;
    }
    cairo_t* c = cairo_create(image_);
    // Same linear part as the caller's transform, with only the origin moved by whole pixels.
    // Shapes thus fall on the same subpixel positions as if drawn directly, which makes the later
    // composition exact.
    cairo_matrix_t local = m;
    local.x0 = reste[0];
    local.y0 = reste[1];
    cairo_set_matrix(c, &local);
    dessin(c);
    // A Cairo context keeps its first error, so one test after `dessin` covers the whole drawing.
    // It has to be read before the context is destroyed.
    const bool ok = cairo_status(c) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(c);
    if (!ok) {
        oublier();
        return false;
    }
    // Recorded only once the drawing has succeeded, so that a failed image can never pass for an
    // up-to-date one.
    std::copy(lineaire, lineaire + 4, lineaire_);
    reste_[0] = reste[0];
    reste_[1] = reste[1];
    l_ = l;
    h_ = h;
    cle_ = cle;
    ++constructions_;
    return true;
}

void Calque::versServeur(cairo_t* cr)
{
    // Seulement un calque stable (resservi) : pendant l'arrivée ou une secousse, refait à
    // chaque image, il garde son image du processus, réutilisée sans nouvelle allocation.
    if (surServeur_ || !resservi_ || !image_) return;
    // Une cible du serveur (la fenêtre ; dans les essais, un enregistrement) ; pas une image.
    cairo_surface_t* cible = cairo_get_group_target(cr);
    if (cairo_surface_get_type(cible) == CAIRO_SURFACE_TYPE_IMAGE) return;
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cible, &sx, &sy);
    if (sx <= 0 || sy <= 0) return;
    const cairo_content_t contenu = format_ == CAIRO_FORMAT_A8 ? CAIRO_CONTENT_ALPHA : CAIRO_CONTENT_COLOR_ALPHA;
    // Cairo multiplies this size by the target's device scale, hence the division. Rounding up
    // keeps room for everything: 301 pixels at scale 2 ask for 151 units, that is 302 pixels.
    cairo_surface_t* serveur = cairo_surface_create_similar(cible, contenu, static_cast<int>(std::ceil(l_ / sx)),
                                                            static_cast<int>(std::ceil(h_ / sy)));
    // Back to one unit per pixel, so that the copy below and the matrix set by motif() can both
    // count in image pixels.
    cairo_surface_set_device_scale(serveur, 1, 1);
    cairo_t* c = cairo_create(serveur);
    // SOURCE copies colour and alpha as they are, with no blending against what the new surface
    // holds.
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, image_, 0, 0);
    cairo_paint(c);
    // The copy counts only if drawing succeeded and the surface is really of the target's kind.
    // Otherwise the process image stays in use, and the next reuse tries again.
    const bool copie = cairo_status(c) == CAIRO_STATUS_SUCCESS && cairo_surface_status(serveur) == CAIRO_STATUS_SUCCESS
                       && cairo_surface_get_type(serveur) == cairo_surface_get_type(cible);
    cairo_destroy(c);
    if (!copie) {
        cairo_surface_destroy(serveur);
        return;
    }
    // To be done after the copy, which reads these pixels, and before the two assignments below,
    // since it resets both fields.
    rendreImage();
    image_ = serveur;
    surServeur_ = true;
}

// Never returns null: without an image the pattern is plain transparent, so callers can use it and
// release it in the same way.
cairo_pattern_t* Calque::motif() const
{
    if (!image_) return cairo_pattern_create_rgba(0, 0, 0, 0);
    cairo_pattern_t* motif = cairo_pattern_create_for_surface(image_);
    // Du repère de l'utilisateur aux pixels de l'image : la transformation de la préparation.
    cairo_matrix_t m;
    // A pattern matrix goes from user space to pattern space. Under the transform used for the
    // preparation, the linear parts cancel out and only a shift by whole pixels remains, so
    // nothing is resampled.
    cairo_matrix_init(&m, lineaire_[0], lineaire_[1], lineaire_[2], lineaire_[3], reste_[0], reste_[1]);
    cairo_pattern_set_matrix(motif, &m);
    return motif;
}

void Calque::peindre(cairo_t* cr, const Rect& boite, const Cle& cle, const std::function<void(cairo_t*)>& dessin,
                     double opacite)
{
    // Leaves before preparer, so an invisible layer is neither rebuilt nor marked as reused.
    if (opacite <= 0.001) return;
    // Without an image the drawing goes straight to the target, through a group if it is
    // translucent. Save and restore keep its state changes away from the caller, as the separate
    // context would have done.
    if (!preparer(cr, boite, cle, dessin)) {
        avecOpacite(cr, opacite, [&] {
            cairo_save(cr);
            dessin(cr);
            cairo_restore(cr);
        });
        return;
    }
    // Has to follow preparer, which sets `resservi_`: the first paint builds the image, the second
    // finds it up to date and moves it, and later ones find it already moved.
    versServeur(cr);
    cairo_save(cr);
    sourceMotif(cr, motif());
    // Painting the whole clip is enough to place the layer, because a surface pattern is
    // transparent outside its image by default.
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

// The current transform plays no part in the comparison, so the same image serves under any scale
// or rotation. `dessin` must therefore depend only on the key and the resolution.
void ImageLocale::preparer(double demiCote, double resolution, cairo_format_t format, const Cle& cle,
                           const std::function<void(cairo_t*)>& dessin,
                           const std::function<void(cairo_surface_t*)>& finir)
{
    if (image_ && demiCote == demiCote_ && resolution == resolution_ && format == format_ && cle == cle_) return;
    // Two extra pixels leave a margin of at least one on each side. A half side of 20 at 1.5
    // pixels per point gives 60 + 2 = 62.
    const int cote = std::clamp(static_cast<int>(std::ceil(2 * demiCote * resolution)) + 2, 1, 4096);
    image_ = imageVide(image_, format, cote, cote);
    // The null image makes the next call try again, even though the old key is still recorded.
    if (!image_) return;
    cairo_t* c = cairo_create(image_);
    // Puts the local origin at the image centre, then switches to points. With a side of 62 and a
    // resolution of 1.5, the point -20 lands on pixel 31 - 30 = 1.
    cairo_translate(c, cote / 2.0, cote / 2.0);
    cairo_scale(c, resolution, resolution);
    dessin(c);
    cairo_destroy(c);
    // Called once the context is closed, so it works on finished pixels, and before the key is
    // recorded, so its result is kept with the image.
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
    // The same mapping as in preparer, from local points to pixels. The centre is taken from the
    // image's real width, so it also holds when the side was clamped.
    cairo_matrix_init_scale(&m, resolution_, resolution_);
    m.x0 = demi;
    m.y0 = demi;
    cairo_pattern_set_matrix(motif, &m);
    cairo_pattern_set_filter(motif, CAIRO_FILTER_BILINEAR);
    return motif;
}

// --- Ombres, lueurs et traits : des calques de travail floutés ou teints, composés aussitôt.

namespace {
// Un calque hors écran, dans le repère de l'appareil, à résolution réduite : la forme y est
// peinte avec la transformation courante, floutée, retouchée par `teindre` s'il y en a un (il
// rend l'image à composer), puis composée par `composer`.
void calque(cairo_t* cr, const Rect& boite, double sigma, cairo_format_t format,
            const std::function<void(cairo_t*)>& forme,
            const std::function<void(cairo_pattern_t*)>& composer, double dx, double dy,
            const std::function<cairo_surface_t*(cairo_surface_t*, const cairo_matrix_t&)>& teindre = nullptr)
{
    // A Gaussian is negligible beyond three standard deviations, and one more point covers the
    // antialiased edge. A sigma of 4 widens the box by 13 points on each side.
    const double marge = 3 * sigma + 1;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // All four corners are transformed, since under a rotation any of them can become an extreme
    // of the device box.
    double xs[4] = {boite.x - marge, boite.x + boite.l + marge, boite.x - marge, boite.x + boite.l + marge};
    double ys[4] = {boite.y - marge, boite.y - marge, boite.y + boite.h + marge, boite.y + boite.h + marge};
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        x0 = std::min(x0, xs[i]);
        y0 = std::min(y0, ys[i]);
        x1 = std::max(x1, xs[i]);
        y1 = std::max(y1, ys[i]);
    }
    // A whole-pixel origin keeps the layer on the device grid when it is not reduced.
    x0 = std::floor(x0);
    y0 = std::floor(y0);
    // Un pixel par point suffit : ce qui est flou n'a pas de détail.
    const double echelleAppareil = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    // Reduces only above a scale of 1.5. At scale 2, f is 0.5, and a box 300 device pixels wide
    // becomes 151 image pixels.
    const double f = echelleAppareil > 1.5 ? 1 / echelleAppareil : 1.0;
    const int l = static_cast<int>(std::ceil((x1 - x0) * f)) + 1;
    const int h = static_cast<int>(std::ceil((y1 - y0) * f)) + 1;
    // An empty or oversized layer is skipped entirely: neither `forme` nor `composer` is called.
    if (l <= 1 || h <= 1 || l > 4096 || h > 4096) return;

    cairo_surface_t* surface = cairo_image_surface_create(format, l, h);
    cairo_t* c = cairo_create(surface);
    cairo_matrix_t vers;
    // Cairo applies the last added operation first, so a device point is moved to the layer's
    // origin and then reduced. Combined with `m` below, this leads from the caller's points to
    // layer pixels.
    cairo_matrix_init_scale(&vers, f, f);
    cairo_matrix_translate(&vers, -x0, -y0);
    cairo_matrix_t total;
    cairo_matrix_multiply(&total, &m, &vers);
    cairo_set_matrix(c, &total);
    forme(c);
    cairo_destroy(c);
    // Sigma is converted from points to layer pixels: 4 points stay 4 at scale 2, where f is 0.5,
    // but become 5 at scale 1.25, where f is 1.
    flouter(surface, sigma * echelleAppareil * f);
    if (teindre) {
        // `teindre` only borrows the blurred surface, and the one it returns is destroyed here
        // after use. It also receives the full matrix, so that the tint lines up with the shape.
        cairo_surface_t* teinte = teindre(surface, total);
        cairo_surface_destroy(surface);
        surface = teinte;
        if (!surface) return;
    }

    // Converted as a distance, without the translation, and before the matrix is reset below. The
    // offset only acts when composing, so the layer itself need not be widened for it.
    double ddx = dx, ddy = dy;
    cairo_user_to_device_distance(cr, &ddx, &ddy);
    cairo_save(cr);
    // The layer already follows the device axes, so it is placed without the user transform and
    // just enlarged back by 1 / f. `composer` must set its source under this matrix for the
    // pattern to land properly.
    cairo_identity_matrix(cr);
    cairo_translate(cr, x0 + ddx, y0 + ddy);
    cairo_scale(cr, 1 / f, 1 / f);
    cairo_pattern_t* motif = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_filter(motif, CAIRO_FILTER_BILINEAR);
    composer(motif);
    cairo_pattern_destroy(motif);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}
}  // namespace

namespace {
// La teinte de chaque colonne d'une image de `l` pixels dont `versImage` donne le repère, par
// Cairo comme pour un remplissage, à `opacite` ; puis chaque pixel de `sortie` = teinte de sa
// colonne × alpha de `alpha` (arrondi comme la composition de pixman).
bool teindre(const cairo_matrix_t& versImage, cairo_pattern_t* teinte, double opacite, cairo_surface_t* alpha,
             cairo_surface_t* sortie)
{
    const int l = cairo_image_surface_get_width(alpha), h = cairo_image_surface_get_height(alpha);
    // One row is enough because the tint varies only in x. Cairo works out the gradient once per
    // column instead of once per pixel.
    cairo_surface_t* ligne = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l, 1);
    if (cairo_surface_status(ligne) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(ligne);
        return false;
    }
    cairo_t* c = cairo_create(ligne);
    cairo_set_matrix(c, &versImage);
    cairo_set_source(c, teinte);
    // The opacity is folded into the column colours here, which leaves a single multiplication by
    // alpha for each pixel.
    cairo_paint_with_alpha(c, opacite);
    cairo_destroy(c);
    // Cairo must finish any pending drawing before the pixels are read or written directly.
    // mark_dirty, after the loop, tells it in return that they have changed.
    cairo_surface_flush(ligne);
    cairo_surface_flush(alpha);
    cairo_surface_flush(sortie);
    const auto* couleurs = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ligne));
    const unsigned char* a0 = cairo_image_surface_get_data(alpha);
    const int pasAlpha = cairo_image_surface_get_stride(alpha);
    unsigned char* donnees = cairo_image_surface_get_data(sortie);
    const int pas = cairo_image_surface_get_stride(sortie);
    // Each image advances by its own stride, as rows may be padded and the two formats differ in
    // pixel size. `sortie` must be at least as large as `alpha`.
    for (int y = 0; y < h; ++y)
        teindreLigne(couleurs, a0 + static_cast<ptrdiff_t>(y) * pasAlpha,
                     reinterpret_cast<uint32_t*>(donnees + static_cast<ptrdiff_t>(y) * pas), l);
    cairo_surface_mark_dirty(sortie);
    cairo_surface_destroy(ligne);
    return true;
}
}  // namespace

void traitTeint(cairo_t* cr, const Rect& boite, cairo_pattern_t* teinte, double opacite, Tampon& couverture, Tampon& image)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const auto pixels = pixelsDe(cr, boite);
    // Any rotation or skew is refused, because the tint would then vary along a column. The
    // coverage is cleared since the stroke is drawn over it, whereas the output is not, as teindre
    // rewrites it.
    cairo_surface_t* a = pixels && m.xy == 0 && m.yx == 0 ? couverture.pret(CAIRO_FORMAT_A8, pixels->l, pixels->h, true) : nullptr;
    cairo_surface_t* sortie = a ? image.pret(CAIRO_FORMAT_ARGB32, pixels->l, pixels->h, false) : nullptr;
    if (!sortie) {
        cairo_save(cr);
        cairo_set_source(cr, teinte);
        if (opacite < 1) {
            // A stroke takes no opacity of its own when its source is a pattern, so it is drawn
            // opaque in a group that is then faded as a whole.
            cairo_push_group(cr);
            cairo_stroke(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacite);
        } else {
            cairo_stroke(cr);
        }
        cairo_restore(cr);
        cairo_new_path(cr);
        return;
    }
    cairo_matrix_t versImage = m;
    versImage.x0 -= pixels->x;
    versImage.y0 -= pixels->y;
    cairo_t* c = cairo_create(a);
    cairo_set_matrix(c, &versImage);
    // The path is copied in user coordinates and replayed under a matrix with the same linear
    // part, so it covers the same pixels, counted from the image origin.
    cairo_path_t* chemin = cairo_copy_path(cr);
    cairo_append_path(c, chemin);
    cairo_path_destroy(chemin);
    // A new context starts from Cairo's defaults, so the stroke settings have to be carried over
    // for the line to look the same.
    cairo_set_line_width(c, cairo_get_line_width(cr));
    cairo_set_line_cap(c, cairo_get_line_cap(cr));
    cairo_set_line_join(c, cairo_get_line_join(cr));
    cairo_set_miter_limit(c, cairo_get_miter_limit(cr));
    cairo_set_tolerance(c, cairo_get_tolerance(cr));
    cairo_set_antialias(c, cairo_get_antialias(cr));
    // The default source is opaque black and an A8 image keeps only alpha, so what gets written is
    // the coverage of the stroke.
    cairo_stroke(c);
    cairo_destroy(c);
    // The stroke was made on the other context, so the path of `cr` must be cleared by hand or it
    // would join the caller's next drawing.
    cairo_new_path(cr);
    if (!teindre(versImage, teinte, opacite, a, sortie)) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // With the identity matrix and a whole-pixel origin, each image pixel falls on exactly one
    // device pixel, without filtering.
    cairo_set_source_surface(cr, sortie, pixels->x, pixels->y);
    cairo_paint(cr);
    cairo_restore(cr);
}

void lueurTeinte(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, cairo_pattern_t* teinte,
                 double rayon, double opacite)
{
    if (opacite <= 0.001) return;
    // Turns the blurred alpha into a coloured image that calque then owns. On failure it returns
    // nullptr, and calque stops without composing anything.
    auto teinter = [&](cairo_surface_t* flou, const cairo_matrix_t& versCalque) -> cairo_surface_t* {
        cairo_surface_t* sortie = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(flou),
                                                             cairo_image_surface_get_height(flou));
        if (cairo_surface_status(sortie) != CAIRO_STATUS_SUCCESS || !teindre(versCalque, teinte, opacite, flou, sortie)) {
            cairo_surface_destroy(sortie);
            return nullptr;
        }
        return sortie;
    };
    // Painted without any opacity, since the tint already includes it; applying it again would
    // square it.
    calque(cr, boite, rayon / 2, CAIRO_FORMAT_A8, forme, [&](cairo_pattern_t* motif) {
        cairo_set_source(cr, motif);
        cairo_paint(cr);
    }, 0, 0, teinter);
}

void ombre(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, Couleur couleur,
           double opacite, double rayon, double dx, double dy)
{
    if (opacite <= 0.001) return;
    // The A8 layer keeps only alpha, so the colours used by `forme` do not matter: the blurred
    // alpha serves as a mask for a single colour.
    calque(cr, boite, rayon / 2, CAIRO_FORMAT_A8, forme, [&](cairo_pattern_t* motif) {
        source(cr, couleur, opacite);
        cairo_mask(cr, motif);
    }, dx, dy);
}

void calqueFlou(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& dessin, double rayon,
                double opacite)
{
    if (opacite <= 0.001) return;
    // ARGB32 because the drawing's own colours must survive the blur; the opacity is applied only
    // when composing.
    calque(cr, boite, rayon / 2, CAIRO_FORMAT_ARGB32, dessin, [&](cairo_pattern_t* motif) {
        cairo_set_source(cr, motif);
        cairo_paint_with_alpha(cr, opacite);
    }, 0, 0);
}

void avecOmbre(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, Couleur couleur,
               double opacite, double rayon, double dx, double dy)
{
    // The shadow comes first so that the shape covers it. `forme` can run twice, once on the layer
    // and once on `cr`, so it must draw the same thing each time.
    ombre(cr, boite, forme, couleur, opacite, rayon, dx, dy);
    cairo_save(cr);
    forme(cr);
    cairo_restore(cr);
}
