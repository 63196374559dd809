/*
 * Runs timed, repeated and cross-thread tasks on GLib's default main context. Each task is moved
 * to the heap and handed to a GLib source together with its deleter, so it lives exactly as long
 * as the source. Nothing runs until the context is iterated, by tournerJusqua up to a given time
 * or by tournerToujours without end. Times are in seconds on the monotonic clock of maintenant and
 * become whole milliseconds for GLib.
 */
#include "Plateforme/linux/BoucleGlib.h"

#include <glib.h>

#include <cmath>

namespace {
guint millisecondes(double secondes)
{
    // Written as a negation so that NaN gives 0 too, like zero and negative delays. Rounding up
    // avoids firing early: 0.0015 s becomes 2 ms. The cap of 4e9 keeps the conversion within the
    // range of guint.
    if (!(secondes > 0)) return 0;
    return static_cast<guint>(std::min(std::ceil(secondes * 1000.0), 4e9));
}

gboolean unCoup(gpointer donnees)
{
    (*static_cast<Boucle::Tache*>(donnees))();
    return G_SOURCE_REMOVE;
}

gboolean tic(gpointer donnees)
{
    return (*static_cast<Boucle::Tic*>(donnees))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Called by GLib when the source goes away, after a single run or once a Tic returns false. T must
// be the very type that was allocated.
template <typename T>
void liberer(gpointer donnees) { delete static_cast<T*>(donnees); }
}  // namespace

double BoucleGlib::maintenant() const { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

void BoucleGlib::apres(double secondes, Tache tache)
{
    g_timeout_add_full(G_PRIORITY_DEFAULT, millisecondes(secondes), unCoup,
                       new Tache(std::move(tache)), liberer<Tache>);
}

void BoucleGlib::repeter(double periode, Tic t)
{
    // At least 1 ms, as a period of 0 would leave the source ready all the time and keep the loop
    // spinning.
    g_timeout_add_full(G_PRIORITY_DEFAULT, std::max(1u, millisecondes(periode)), tic,
                       new Tic(std::move(t)), liberer<Tic>);
}

void BoucleGlib::surPrincipal(Tache tache)
{
    // Toujours une source de la boucle : g_main_context_invoke exécuterait la tâche sur le
    // fil appelant chaque fois que le fil principal ne tient pas le contexte à cet instant.
    g_idle_add_full(G_PRIORITY_DEFAULT, unCoup, new Tache(std::move(tache)), liberer<Tache>);
}

void BoucleGlib::tournerJusqua(double instant)
{
    GMainContext* contexte = g_main_context_default();
    bool echu = false;
    // High priority lets the deadline go ahead of ordinary sources that are ready at the same
    // time, so a steady flow of them cannot hold it back. An instant already past gives a delay of
    // 0, and the context still turns at least once.
    const guint source = g_timeout_add_full(G_PRIORITY_HIGH, millisecondes(instant - maintenant()),
                                            [](gpointer d) -> gboolean {
                                                *static_cast<bool*>(d) = true;
                                                // The source removes itself as it sets echu, and the
                                                // loop ends only then, so no source keeps a pointer
                                                // to this local variable.
                                                return G_SOURCE_REMOVE;
                                            },
                                            &echu, nullptr);
    while (!echu) g_main_context_iteration(contexte, TRUE);
    (void)source;
}

void BoucleGlib::tournerToujours()
{
    GMainLoop* boucle = g_main_loop_new(nullptr, FALSE);
    // Started again if something makes the run return, since the function is declared never to
    // return.
    for (;;) g_main_loop_run(boucle);
}
