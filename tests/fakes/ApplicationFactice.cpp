/*
 * Answers questions from the two vectors the test fills, and only records commands. When two
 * entries share a path or a pid, the first one wins.
 */
#include "fakes/ApplicationFactice.h"

std::vector<std::string> ApplicationFactice::copies()
{
    std::vector<std::string> chemins;
    for (const auto& c : installees) chemins.push_back(c.chemin);
    return chemins;
}

std::string ApplicationFactice::version(const std::string& copie)
{
    // Counted before the lookup, so a read of an unknown path shows up too; operator[] starts a
    // new counter at 0.
    ++lecturesVersion[copie];
    for (const auto& c : installees)
        if (c.chemin == copie) return c.version.value_or("0");
    return "0";
}

std::vector<ApplicationExterne::Lancee> ApplicationFactice::lancees()
{
    std::vector<Lancee> liste;
    for (const auto& m : enMarche) liste.push_back({m.pid});
    return liste;
}

bool ApplicationFactice::lancementFini(const Lancee& lancee)
{
    for (const auto& m : enMarche)
        if (m.pid == lancee.pid) return m.pret;
    // An unknown pid counts as a launch not yet finished.
    return false;
}

bool ApplicationFactice::demarrerCache(const std::string& copie)
{
    demarragesCaches.push_back(copie);
    // The request is logged even when demarrageEchoue makes it fail.
    return !demarrageEchoue;
}

bool ApplicationFactice::ouvrir(const std::string& copie, const std::string& adresse)
{
    ouvertures.emplace_back(copie, adresse);
    return !demarrageEchoue;
}

void ApplicationFactice::quitter(const Lancee& lancee) { quittees.push_back(lancee.pid); }

void ApplicationFactice::activer() { ++activations; }
