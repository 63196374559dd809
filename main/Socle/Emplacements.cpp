/*
 * Locates resources and loads shared modules from the folder of the running executable, trying the
 * build-tree layout before the installed one. Both searches begin with dossierExecutable, whose
 * empty result means that nothing can be found. chercherModule does the loading and hands back a
 * reason on failure; ouvrirModule logs that reason, while prechargerModule drops it.
 */
#include "Socle/Emplacements.h"

#include "Socle/Journal.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool existe(const std::string& chemin)
{
    struct stat s {};
    return ::stat(chemin.c_str(), &s) == 0;
}
}  // namespace

std::string dossierExecutable()
{
    char chemin[PATH_MAX];
    // readlink adds no terminating zero, so the text below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    if (n <= 0) return {};
    std::string texte(chemin, static_cast<size_t>(n));
    const auto barre = texte.rfind('/');
    return barre == std::string::npos ? std::string() : texte.substr(0, barre);
}

std::optional<std::string> cheminRessource(const std::string& nom)
{
    const std::string dossier = dossierExecutable();
    if (dossier.empty()) return std::nullopt;
    for (const std::string& candidat : {dossier + "/resources/" + nom, dossier + "/../share/pavoix/" + nom}) {
        if (existe(candidat)) return candidat;
    }
    return std::nullopt;
}

namespace {
void* chercherModule(const std::string& nom, std::string& raison)
{
    const std::string dossier = dossierExecutable();
    // This first text doubles as a marker: if it is unchanged after the loop, no dlopen was
    // attempted, and it becomes "fichier absent" when the folder is known.
    raison = "exécutable introuvable";
    for (const std::string& candidat : {dossier + "/" + nom, dossier + "/../lib/pavoix/" + nom}) {
        if (dossier.empty() || !existe(candidat)) continue;
        // RTLD_NOW resolves functions here, so a missing symbol fails the load instead of a later
        // call.
        if (void* module = ::dlopen(candidat.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
        const char* erreur = ::dlerror();
        raison = erreur ? erreur : "dlopen";
    }
    if (raison == "exécutable introuvable" && !dossier.empty()) raison = "fichier absent";
    return nullptr;
}
}  // namespace

void* ouvrirModule(const std::string& nom)
{
    std::string raison;
    if (void* module = chercherModule(nom, raison)) return module;
    noter("module " + nom + " introuvable : " + raison);
    return nullptr;
}

void prechargerModule(const std::string& nom)
{
    std::string raison;
    (void)chercherModule(nom, raison);
}

void* symboleModule(void* module, const char* nom) { return module ? ::dlsym(module, nom) : nullptr; }
