/*
 * Looks for, starts, opens, activates and quits FileMaker through the ApplicationExterne it is
 * handed. Nothing is kept between calls, so each function asks again which copies are installed or
 * running and acts on the answer of that moment. The address given to a copy is built in one
 * place, at the end.
 */
#include "Lancement/FileMaker.h"

#include "Socle/Journal.h"
#include "Socle/Versions.h"

#ifndef PAVOIX_HOTE_ORMIANE
#error "PAVOIX_HOTE_ORMIANE : l'hôte du serveur d'Ormiane se fixe à la construction"
#endif

std::optional<std::string> choisirFileMaker(ApplicationExterne& fm)
{
    const std::vector<std::string> copies = fm.copies();
    if (copies.empty()) return std::nullopt;
    std::string meilleure = copies.front();
    for (size_t i = 1; i < copies.size(); ++i) {
        // Strictly less: with versions 19, 21 and 21 in that order, the second copy replaces the
        // first and the third, being equal, replaces nothing.
        if (Versions::comparer(fm.version(meilleure), fm.version(copies[i])) < 0)
            meilleure = copies[i];
    }
    return meilleure;
}

std::vector<ApplicationExterne::Lancee> fileMakerLance(ApplicationExterne& fm) { return fm.lancees(); }

bool fileMakerPret(ApplicationExterne& fm)
{
    for (const auto& lancee : fm.lancees())
        if (fm.lancementFini(lancee)) return true;
    return false;
}

void prelancer(ApplicationExterne& fm, bool prelance, const std::optional<std::string>& filemaker)
{
    if (!prelance || !filemaker) return;
    (void)fm.demarrerCache(*filemaker);  // l'échec n'a pas de ligne à lui
    noter("FileMaker démarré caché");
}

void ouvrirOrmiane(ApplicationExterne& fm, const std::string& filemaker)
{
    (void)fm.ouvrir(filemaker, adresseOrmiane());
}

void quitterFileMaker(ApplicationExterne& fm)
{
    for (const auto& lancee : fm.lancees()) fm.quitter(lancee);
}

void activerFileMaker(ApplicationExterne& fm)
{
    if (!fm.lancees().empty()) fm.activer();
}

std::string adresseOrmiane() { return std::string("fmp://") + PAVOIX_HOTE_ORMIANE + "/Ormiane"; }
