/*
 * Scans an A8 mask row by row, turns each run of covered pixels into a rectangle one pixel high,
 * and stretches the previous row's rectangles when the runs repeat.
 */
#include "Carte/Forme.h"

#include <cstddef>
#include <utility>
#include <vector>

cairo_region_t* regionCouverte(cairo_surface_t* masque)
{
    // Cairo may still hold pending drawing, so it must be flushed before the bytes are read
    // directly.
    cairo_surface_flush(masque);
    const unsigned char* donnees = cairo_image_surface_get_data(masque);
    const int l = cairo_image_surface_get_width(masque), h = cairo_image_surface_get_height(masque);
    const int pas = cairo_image_surface_get_stride(masque);
    std::vector<cairo_rectangle_int_t> rectangles;
    std::vector<std::pair<int, int>> segments, precedents;
    std::size_t debutPrecedents = 0;  // les rectangles de la dernière ligne différente
    for (int y = 0; y < h; ++y) {
        const unsigned char* ligne = donnees + static_cast<std::ptrdiff_t>(y) * pas;
        segments.clear();
        for (int x = 0; x < l;) {
            while (x < l && ligne[x] < 128) ++x;
            const int debut = x;
            while (x < l && ligne[x] >= 128) ++x;
            // Runs are half-open: a row 0, 200, 200, 0, 128 gives [1, 3) and [4, 5).
            if (x > debut) segments.emplace_back(debut, x);
        }
        if (y > 0 && segments == precedents) {
            for (std::size_t i = debutPrecedents; i < rectangles.size(); ++i) ++rectangles[i].height;
            continue;
        }
        // An empty row adds no rectangle, so a repeat of it stretches nothing.
        debutPrecedents = rectangles.size();
        for (const auto& [debut, fin] : segments) rectangles.push_back({debut, y, fin - debut, 1});
        precedents = segments;
    }
    return cairo_region_create_rectangles(rectangles.data(), static_cast<int>(rectangles.size()));
}
