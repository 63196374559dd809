#include "Carte/Fond.h"

#include "Carte/Images.h"
#include "Carte/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

std::array<Halo, 3> Fond::halos(double t)
{
    return {{
        {Couleurs::vert, 0.4, 320, -140 + 36 * std::sin(0.35 * t), -230 + 26 * std::cos(0.27 * t)},
        {Couleurs::emeraude, 0.55, 340, 170 + 30 * std::cos(0.31 * t), -120 + 34 * std::sin(0.23 * t)},
        {Couleurs::turquoise, 0.24, 300, 30 + 46 * std::sin(0.19 * t), 250 + 22 * std::cos(0.33 * t)},
    }};
}

namespace {
// Agrandit la petite image (f pixels par point, sans sa bordure de `marge` pixels) sur toute
// la carte, directement dans l'image cible quand la carte y tombe sur des pixels entiers avec
// un rapport entier : interpolation bilinéaire, bords prolongés, comme le filtre de Cairo, mais en deux passes séparées (les
// lignes de la petite image agrandies une fois, puis chaque ligne de la cible mélange deux
// d'entre elles, octet par octet, en une boucle que le compilateur vectorise). Faux si le cas
// n'est pas celui-là : l'appelant passe par Cairo.
bool agrandir(cairo_t* cr, cairo_surface_t* petit, int marge, const Rect& carte, double f, std::vector<uint8_t>& larges)
{
    cairo_surface_t* cible = cairo_get_target(cr);
    if (cairo_surface_get_type(cible) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(cible);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(cible, &ox, &oy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double facteur = m.xx / f;
    auto entier = [](double v) { return std::fabs(v - std::round(v)) < 1e-9; };
    if (m.xy != 0 || m.yx != 0 || m.xx != m.yy || !entier(facteur) || facteur < 1 || ox != 0 || oy != 0) return false;
    double x0 = carte.x, y0 = carte.y, x1 = carte.x + carte.l, y1 = carte.y + carte.h;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    if (!entier(x0) || !entier(y0) || !entier(x1) || !entier(y1)) return false;
    const int X0 = static_cast<int>(std::lround(x0)), Y0 = static_cast<int>(std::lround(y0));
    const int L = static_cast<int>(std::lround(x1)) - X0, H = static_cast<int>(std::lround(y1)) - Y0;
    if (X0 < 0 || Y0 < 0 || X0 + L > cairo_image_surface_get_width(cible) || Y0 + H > cairo_image_surface_get_height(cible)
        || L <= 0 || H <= 0)
        return false;
    const int F = static_cast<int>(std::lround(facteur));
    const int l = cairo_image_surface_get_width(petit) - 2 * marge, h = cairo_image_surface_get_height(petit) - 2 * marge;
    cairo_surface_flush(petit);
    cairo_surface_flush(cible);
    const int pasPetit = cairo_image_surface_get_stride(petit);
    const unsigned char* dp = cairo_image_surface_get_data(petit) + static_cast<std::ptrdiff_t>(marge) * pasPetit + marge * 4;
    unsigned char* dc = cairo_image_surface_get_data(cible);
    const int pasCible = cairo_image_surface_get_stride(cible);

    // Pour une position de sortie, les deux échantillons et le poids du second (sur 128) :
    // centre du pixel ramené dans la petite image, décalé d'un demi-pixel.
    struct Poids {
        int a, b, w;
    };
    auto poids = [&](int i, int n) {
        const double u = (i + 0.5) / F - 0.5;
        const int k = static_cast<int>(std::floor(u));
        const int w = static_cast<int>(std::lround((u - k) * 128));
        return Poids{std::clamp(k, 0, n - 1), std::clamp(k + 1, 0, n - 1), w};
    };
    if (L != l * F) return false;
    // Une ligne de la petite image agrandie en largeur. La sortie F·i + m mélange les
    // échantillons i + d et i + d + 1 (d = −1 ou 0 selon la phase m) avec le même poids pour
    // tout i : pour chaque phase, un mélange d'octets contigus (vectorisé), puis les F phases
    // entrelacées.
    const size_t octets = static_cast<size_t>(L) * 4;
    std::vector<uint32_t> phases(static_cast<size_t>(F) * static_cast<size_t>(l));
    auto elargir = [&](int j, uint8_t* larges) {
        const uint8_t* source = dp + static_cast<std::ptrdiff_t>(j) * pasPetit;
        for (int m = 0; m < F; ++m) {
            const int w = poids(m, 1 << 30).w;
            const int decalage = static_cast<int>(std::floor((m + 0.5) / F - 0.5));
            uint32_t* o = phases.data() + static_cast<size_t>(m) * static_cast<size_t>(l);
            const int debut = std::clamp(-decalage, 0, l), fin = std::clamp(l - 1 - decalage, debut, l);
            melanger(source + (debut + decalage) * 4, source + (debut + decalage + 1) * 4,
                     reinterpret_cast<uint8_t*>(o + debut), static_cast<size_t>(fin - debut) * 4,
                     static_cast<uint16_t>(128 - w), static_cast<uint16_t>(w));
            for (int i : {0, 1, l - 2, l - 1}) {
                if (i < 0 || i >= l || (i >= debut && i < fin)) continue;
                // Aux bords, les échantillons prolongés.
                const Poids p = poids(F * i + m, l);
                melanger(source + p.a * 4, source + p.b * 4, reinterpret_cast<uint8_t*>(o + i), 4,
                         static_cast<uint16_t>(128 - p.w), static_cast<uint16_t>(p.w));
            }
        }
        auto* sortie = reinterpret_cast<uint32_t*>(larges);
        for (int i = 0; i < l; ++i)
            for (int m = 0; m < F; ++m)
                sortie[F * i + m] = phases[static_cast<size_t>(m) * static_cast<size_t>(l) + static_cast<size_t>(i)];
    };
    // Puis chaque ligne Y de la cible mélange les lignes a et a + 1 (a deux fois au bord) de la
    // petite image, a croissant avec Y : deux lignes agrandies suffisent, la ligne j tenue à la
    // place j % 2 (un mégaoctet de moins à écrire qu'avec toutes les lignes, un peu moins de
    // pages neuves au premier fond).
    larges.resize(2 * octets);  // gardé d'un fond à l'autre
    int tenues[2] = {-1, -1};
    auto ligne = [&](int j) {
        uint8_t* place = larges.data() + static_cast<size_t>(j & 1) * octets;
        if (tenues[j & 1] != j) {
            elargir(j, place);
            tenues[j & 1] = j;
        }
        return place;
    };
    for (int Y = 0; Y < H; ++Y) {
        const Poids p = poids(Y, h);
        const uint8_t* a = ligne(p.a);
        const uint8_t* b = ligne(p.b);
        melanger(a, b, dc + static_cast<std::ptrdiff_t>(Y0 + Y) * pasCible + X0 * 4, octets,
                 static_cast<uint16_t>(128 - p.w), static_cast<uint16_t>(p.w));
    }
    cairo_surface_mark_dirty_rectangle(cible, X0, Y0, L, H);
    return true;
}
}  // namespace

void decouperQuart(cairo_t* cr)
{
    cairo_surface_t* image = cairo_get_target(cr);
    if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, 0, 0, (cairo_image_surface_get_width(image) + 1) / 2,
                    (cairo_image_surface_get_height(image) + 1) / 2);
    cairo_set_matrix(cr, &m);
    cairo_clip(cr);
}

void completerQuarts(cairo_surface_t* image)
{
    if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const cairo_format_t format = cairo_image_surface_get_format(image);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    cairo_surface_flush(image);
    unsigned char* d = cairo_image_surface_get_data(image);
    const int l = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const int pas = cairo_image_surface_get_stride(image);
    for (int y = 0; y < (h + 1) / 2; ++y) {
        auto* ligne = reinterpret_cast<uint32_t*>(d + static_cast<ptrdiff_t>(y) * pas);
        for (int x = 0; x < l / 2; ++x) ligne[l - 1 - x] = ligne[x];
    }
    for (int y = 0; y < h / 2; ++y)
        std::memcpy(d + static_cast<ptrdiff_t>(h - 1 - y) * pas, d + static_cast<ptrdiff_t>(y) * pas,
                    static_cast<size_t>(l) * 4);
    cairo_surface_mark_dirty(image);
}

void Fond::oublier()
{
    for (ImageLocale& image : halos_) image.oublier();
}

cairo_surface_t* Fond::petiteImage(const Rect& carte, double date, cairo_surface_t* ancienne)
{
    const double t = horloge(date);
    const double f = resolution;
    const int l = static_cast<int>(std::ceil(carte.l * f)) + 2;
    const int h = static_cast<int>(std::ceil(carte.h * f)) + 2;
    // Chaque pixel est repeint : l'ancienne image de la bonne taille sert telle quelle.
    cairo_surface_t* petit = ancienne;
    if (petit && (cairo_image_surface_get_width(petit) != l || cairo_image_surface_get_height(petit) != h
                  || cairo_image_surface_get_format(petit) != CAIRO_FORMAT_RGB24)) {
        cairo_surface_destroy(petit);
        petit = nullptr;
    }
    if (!petit) petit = imageNeuve(CAIRO_FORMAT_RGB24, l, h);
    if (cairo_surface_status(petit) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(petit);
        return nullptr;
    }
    cairo_t* c = cairo_create(petit);
    cairo_translate(c, 1, 1);
    cairo_scale(c, f, f);
    source(c, {0.027, 0.035, 0.04});
    cairo_paint(c);
    const auto liste = halos(t);
    for (size_t i = 0; i < liste.size(); ++i) {
        // Le disque flou, dessiné une fois à la résolution de la petite image, puis posé à sa
        // place du moment (filtré : la dérive reste continue sous le pixel).
        const Halo& halo = liste[i];
        const double rayon = halo.diametre / 2, sigma = rayonFlou / 2;
        halos_[i].preparer(rayon + 3 * sigma, f, CAIRO_FORMAT_ARGB32,
                           {halo.couleur.r, halo.couleur.g, halo.couleur.b, halo.opacite, rayon, sigma},
                           [&](cairo_t* d) {
                               decouperQuart(d);
                               disqueFlou(d, 0, 0, rayon, sigma, halo.couleur, halo.opacite);
                           },
                           completerQuarts);
        cairo_save(c);
        cairo_translate(c, carte.l / 2 + halo.x, carte.h / 2 + halo.y);
        sourceMotif(c, halos_[i].motif());
        cairo_paint(c);
        cairo_restore(c);
    }
    // L'ombre verticale, deux rampes linéaires : aussi lisse que les halos, elle est peinte dans
    // la petite image et agrandie avec eux.
    sourceMotif(c, degradeVertical({0, 0, carte.l, carte.h}, {{0, Couleurs::noir, 0.1}, {0, Couleurs::noir, 0},
                                                             {0, Couleurs::noir, 0.42}}));
    cairo_paint(c);
    cairo_destroy(c);
    return petit;
}

cairo_pattern_t* Fond::motif(cairo_surface_t* petite, const Rect& carte)
{
    cairo_pattern_t* motif = cairo_pattern_create_for_surface(petite);
    // Du point (x, y) de la carte au pixel (f·(x − carte.x) + 1, …) de la petite image.
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, 1, 1);
    cairo_matrix_scale(&m, resolution, resolution);
    cairo_matrix_translate(&m, -carte.x, -carte.y);
    cairo_pattern_set_matrix(motif, &m);
    cairo_pattern_set_filter(motif, CAIRO_FILTER_BILINEAR);
    return motif;
}

void Fond::dessiner(cairo_t* cr, const Rect& carte, double date)
{
    cairo_surface_t* petite = petiteImage(carte, date);
    if (!petite) return;
    cairo_save(cr);
    cairo_rectangle(cr, carte.x, carte.y, carte.l, carte.h);
    cairo_clip(cr);
    // Dans une image où la carte tombe sur des pixels entiers, agrandie directement ; sinon
    // par Cairo.
    if (!agrandir(cr, petite, 1, carte, resolution, larges_)) {
        sourceMotif(cr, motif(petite, carte));
        cairo_paint(cr);
    }
    cairo_surface_destroy(petite);
    cairo_restore(cr);
}
