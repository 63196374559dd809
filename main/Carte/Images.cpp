/*
 * Supplies image surfaces whose pixels come from large anonymous mappings when possible, and from
 * Cairo otherwise. A region hands out its memory front to back and counts the surfaces using it.
 * Closing the region and destroying its last surface may happen in either order; whichever comes
 * second unmaps it. The open reserve is a global pointer, and each reserve remembers the one it
 * replaced.
 */
#include "Carte/Images.h"

#include <cstdint>
#include <sys/mman.h>

namespace {
constexpr size_t grandePage = size_t{2} << 20;
}  // namespace

// Une projection anonyme, alignée sur 2 Mio et marquée pour les grandes pages, découpée à la
// suite ; rendue quand elle est fermée et qu'aucune image n'y puise plus.
struct ReservePixels::Region {
    void* projection = nullptr;
    size_t taille = 0;
    unsigned char* debut = nullptr;
    size_t capacite = 0, utilise = 0;
    int images = 0;
    bool fermee = false;

    static Region* projeter(size_t octets)
    {
        // Rounds up to whole 2 MiB pages, then maps one more so that an aligned start always fits:
        // 3 MiB requested gives 4 MiB usable inside a 6 MiB mapping.
        const size_t utile = (octets + grandePage - 1) / grandePage * grandePage;
        void* p = ::mmap(nullptr, utile + grandePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        const uintptr_t aligne = (reinterpret_cast<uintptr_t>(p) + grandePage - 1) & ~(grandePage - 1);
        ::madvise(reinterpret_cast<void*>(aligne), utile, MADV_HUGEPAGE);  // refus sans gravité : pages ordinaires
        return new Region{p, utile + grandePage, reinterpret_cast<unsigned char*>(aligne), utile};
    }

    void relacher()
    {
        // After the delete below, the region no longer exists: callers must not touch it once this
        // returns.
        if (!fermee || images > 0) return;
        ::munmap(projection, taille);
        delete this;
    }
};

namespace {
ReservePixels::Region* reserve = nullptr;
// Cairo identifies user data by the address of this key, not by its content.
const cairo_user_data_key_t clePixels{};

void imageDetruite(void* p)
{
    auto* region = static_cast<ReservePixels::Region*>(p);
    --region->images;
    region->relacher();
}

// Une surface sur `octets` pris dans la région ; nullptr si elle n'a pas la place.
cairo_surface_t* decouper(ReservePixels::Region* region, cairo_format_t format, int largeur, int hauteur, int pas,
                          size_t octets)
{
    // Starts each image on a 64-byte boundary: with 100 bytes used, the next one begins at 128.
    const size_t debut = (region->utilise + 63) & ~size_t{63};
    // The first test keeps the subtraction from wrapping around, since these sizes are unsigned.
    if (debut > region->capacite || octets > region->capacite - debut) return nullptr;
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(region->debut + debut, format, largeur, hauteur, pas);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(image, &clePixels, region, imageDetruite) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    // Counted only once the destroy callback is attached, so a failure above leaves the count
    // untouched.
    ++region->images;
    region->utilise = debut + octets;
    return image;
}
}  // namespace

cairo_surface_t* imageNeuve(cairo_format_t format, int largeur, int hauteur)
{
    const int pas = cairo_format_stride_for_width(format, largeur);
    if (pas > 0 && hauteur > 0) {
        const size_t octets = static_cast<size_t>(pas) * static_cast<size_t>(hauteur);
        if (reserve)
            if (cairo_surface_t* image = decouper(reserve, format, largeur, hauteur, pas, octets)) return image;
        if (octets >= grandePage) {
            if (auto* region = ReservePixels::Region::projeter(octets)) {
                region->fermee = true;  // à elle seule : rendue avec l'image
                if (cairo_surface_t* image = decouper(region, format, largeur, hauteur, pas, octets)) return image;
                // No image was carved, so the count is zero and the closed region is unmapped at
                // once.
                region->relacher();
            }
        }
    }
    return cairo_image_surface_create(format, largeur, hauteur);
}

ReservePixels::ReservePixels(size_t octets) : region_(Region::projeter(octets)), precedente_(reserve)
{
    // If the mapping failed, the enclosing reserve, if there is one, stays in use.
    if (region_) reserve = region_;
}

ReservePixels::~ReservePixels()
{
    if (!region_) return;
    // Nested reserves must be destroyed in reverse order of creation, or this would reinstate the
    // wrong one.
    reserve = precedente_;
    region_->fermee = true;
    region_->relacher();
}
