// Les deux fonctions exportées du module : tout le reste y est caché.
#include "Plateforme/ModuleMaj.h"
#include "MiseAJour/moteur/Moteur.h"
#include "MiseAJour/moteur/Texte.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <thread>

namespace {
void copier(const std::string& texte, char* erreur, size_t taille)
{
    // snprintf cuts the text to fit and ends it with a zero byte: with taille 8, "rappels
    // incomplets" arrives as "rappels". A null buffer or a zero size drops the reason without
    // failing.
    if (erreur && taille > 0) std::snprintf(erreur, taille, "%s", texte.c_str());
}

// Dernier filet avant le programme : toute description tient sur une ligne bornée.
std::string ligne(const std::string& t) { return ligneSure(t, 300); }

// The table is taken by value and each lambda captures its own copy, so the caller's structure may
// vanish once the export returns; what contexte points to must outlive the last callback. The char
// pointers handed out live only for the duration of the call.
Moteur::Rappels traduire(const PavoixMajRappels r)
{
    Moteur::Rappels m;
    m.noter = [r](const std::string& t) { r.noter(r.contexte, ligne(t).c_str()); };
    m.trouvee = [r](const Flux::Publication& p) { r.trouvee(r.contexte, p.affichee.c_str(), p.version.c_str()); };
    m.aucune = [r](long code, const std::string& t) { r.aucune(r.contexte, code, ligne(t).c_str()); };
    m.prete = [r](const Flux::Publication& p, const std::string& dossier) {
        r.prete(r.contexte, p.affichee.c_str(), p.version.c_str(), dossier.c_str());
    };
    m.echecTelechargement = [r](const Flux::Publication& p, long code, const std::string& t) {
        r.echec_telechargement(r.contexte, p.affichee.c_str(), p.version.c_str(), code, ligne(t).c_str());
    };
    m.abandon = [r](long code, const std::string& t) { r.abandon(r.contexte, code, ligne(t).c_str()); };
    return m;
}
}  // namespace

// Runs the same checks as pavoix_maj_verifier and discards the decoded request: no thread, no
// callback. Returns 0 when accepted, 1 with the reason in erreur.
extern "C" __attribute__((visibility("default"))) int pavoix_maj_valider(const PavoixMajDemande* demande,
                                                                         char* erreur, size_t taille)
{
    std::string raison;
    if (Moteur::valider(demande, raison)) return 0;
    copier(raison, erreur, taille);
    return 1;
}

// A return of 0 only means the thread has started; the outcome comes later through the callbacks,
// on that thread. After a return of 1, no callback is ever called.
extern "C" __attribute__((visibility("default"))) int pavoix_maj_verifier(const PavoixMajDemande* demande,
                                                                          const PavoixMajRappels* rappels,
                                                                          char* erreur, size_t taille)
{
    std::string raison;
    auto d = Moteur::valider(demande, raison);
    if (!d) {
        copier(raison, erreur, taille);
        return 1;
    }
    // The lambdas built by traduire call these pointers without testing them, so a missing one
    // must be refused here.
    if (!rappels || !rappels->noter || !rappels->trouvee || !rappels->aucune || !rappels->prete
        || !rappels->echec_telechargement || !rappels->abandon) {
        copier("rappels incomplets", erreur, taille);
        return 1;
    }
    // curl_global_init n'est pas sûr entre fils : une fois, depuis le fil appelant.
    static std::once_flag init;
    // Static like the flag: if initialisation failed, later calls find the same code and refuse
    // too, since call_once does not run again.
    static CURLcode etat = CURLE_OK;
    std::call_once(init, [] { etat = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (etat != CURLE_OK) {
        copier("libcurl n'a pas démarré", erreur, taille);
        return 1;
    }
    try {
        // The closure owns its request and callbacks because the detached thread outlives this
        // stack frame.
        std::thread([demandeCopiee = std::move(*d), r = traduire(*rappels)] { Moteur::verifier(demandeCopiee, r); })
            .detach();
    } catch (const std::system_error&) {
        copier("fil de vérification impossible", erreur, taille);
        return 1;
    }
    return 0;
}
