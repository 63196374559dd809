/*
 * Formats log lines stamped with elapsed time and sends them to standard error. noter measures the
 * time since debutJournal, and ligne builds the text. The origin is fixed at the first call, so
 * calling debutJournal early makes later stamps count from there.
 */
#include "Socle/Journal.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <unistd.h>

namespace Journal {

Instant debutJournal()
{
    // A local static is initialised once, even when several threads arrive together.
    static const Instant debut = std::chrono::system_clock::now();
    return debut;
}

std::string ligne(double ecoule, std::string_view message)
{
    // The negated test also catches NaN, which a plain "< 0" would let through.
    if (!(ecoule >= 0.0)) ecoule = 0.0;
    char nombre[64];
    auto [fin, erreur] = std::to_chars(nombre, nombre + sizeof nombre, ecoule,
                                       std::chars_format::fixed, 1);
    // With 12.34 seconds the line starts "[Pavoix +12.3 s] ".
    std::string texte = "[Pavoix +";
    if (erreur == std::errc()) texte.append(nombre, fin);
    else texte += "0.0";
    texte += " s] ";
    texte += message;
    texte += '\n';
    return texte;
}

}  // namespace Journal

void noter(std::string_view message)
{
    const auto ecoule = std::chrono::duration<double>(std::chrono::system_clock::now()
                                                      - Journal::debutJournal()).count();
    const std::string texte = Journal::ligne(ecoule, message);
    // Une seule écriture par ligne ; on ne reprend que sur interruption, sans découper.
    ssize_t ecrit;
    do {
        ecrit = ::write(STDERR_FILENO, texte.data(), texte.size());
    } while (ecrit < 0 && errno == EINTR);
}
