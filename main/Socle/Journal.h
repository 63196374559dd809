// Journal : une ligne par étape notable, sur la sortie d'erreur.
//
// Ligne : "[Pavoix +" + secondes écoulées "%.1f" + " s] " + message + "\n", écrite en une
// seule écriture. Une durée négative ou non numérique s'écrit 0.0. Le point décimal ne
// dépend d'aucune locale. Une sortie d'erreur fermée ou rompue ne tue pas le processus et
// n'est signalée à personne.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace Journal {
using Instant = std::chrono::system_clock::time_point;

// L'instant de départ, pris au premier usage puis fixe.
Instant debutJournal();

// La ligne complète pour un temps écoulé donné (sans effet de bord).
std::string ligne(double ecoule, std::string_view message);
}  // namespace Journal

void noter(std::string_view message);
