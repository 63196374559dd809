// Temps d'une image complète de la carte à l'échelle 2 (880 × 1200 pixels), animations
// vivantes : le fond qui dérive, l'orbe qui tourne, respire et balaie, le flux d'ouverture.
//
//   cmake --build build --target bench_carte && build/bench_carte
//
// Comptes d'instructions répétables (60 images, première comprise, dessin seul) :
//   valgrind --tool=callgrind --toggle-collect='VueConnexion::dessiner*' build/bench_carte
//            --benchmark_filter=fixe_attente
#include "Carte/VueConnexion.h"
#include "Identification/Connexion.h"
#include "fakes/BoucleVirtuelle.h"
#include "fakes/FauxContextes.h"
#include "fakes/FauxServices.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {
void image(benchmark::State& etat, Etat pose)
{
    BoucleVirtuelle boucle;
    FauxContextes contextes(boucle);
    FauxCentreAvis avis(boucle);
    FausseApplication application;
    FausseSession session(boucle);
    FauxSons sons;
    auto modele = Connexion::creer(ServicesConnexion{boucle, avis, application, session, sons,
                                                     [&] { return contextes.creer(); }},
                                   "Léa", "vous identifier", false);
    VueConnexion vue(modele, {std::nullopt, [] { return 10; }});
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 880, 1200);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    vue.apparaitre(0);
    // Après le démarrage du modèle, qui pose l'attente : sinon chaque banc mesurerait l'attente.
    modele->etat = pose;
    double t = 1.0;  // après l'arrivée
    const double date = 8.2e8;
    for (auto _ : etat) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        vue.dessiner(cr, t, date + t);
        cairo_surface_flush(surface);
        t += 1.0 / 60;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
}  // namespace

BENCHMARK_CAPTURE(image, attente, Etat::attente())->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(image, ouverture, Etat::ouverture())->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(image, code, Etat::code())->Unit(benchmark::kMillisecond)->MinTime(2);
// Nombre d'images fixe, pour callgrind.
BENCHMARK_CAPTURE(image, fixe_attente, Etat::attente())->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK_CAPTURE(image, fixe_ouverture, Etat::ouverture())->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK_MAIN();
