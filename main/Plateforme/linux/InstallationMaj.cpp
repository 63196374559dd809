#include "Plateforme/linux/InstallationMaj.h"

#include "Plateforme/InfoPaquet.h"
#include "Socle/Emplacements.h"
#include "Socle/Fichiers.h"
#include "Socle/Journal.h"
#include "Socle/Versions.h"

#include <glib.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace InstallationMaj {
namespace {

bool existe(const std::string& chemin)
{
    struct stat s {};
    return ::lstat(chemin.c_str(), &s) == 0;
}

std::string parent(const std::string& chemin)
{
    const auto barre = chemin.rfind('/');
    return barre == std::string::npos ? "." : chemin.substr(0, barre);
}

std::string base(const std::string& chemin)
{
    const auto barre = chemin.rfind('/');
    return barre == std::string::npos ? chemin : chemin.substr(barre + 1);
}

// Le début du nom de tout temporaire d'une cible ; le reste est propre au processus, pour que
// deux installations (même sans verrou, par une ancienne version) n'écrivent jamais le même.
std::string prefixeTemporaire(const std::string& cible)
{
    // Allongé par la fin : « "." + base(cible) » fait dire à g++ 12 en -O3 un faux -Wrestrict.
    std::string prefixe = ".";
    prefixe += base(cible);
    prefixe += ".maj-nouveau";
    return prefixe;
}

std::string temporaire(const std::string& cible)
{
    char suffixe[32];
    std::snprintf(suffixe, sizeof suffixe, "-%ld-%08x", static_cast<long>(::getpid()), g_random_int());
    return parent(cible) + "/" + prefixeTemporaire(cible) + suffixe;
}

bool estTemporaireDe(const std::string& temp, const std::string& cible)
{
    return parent(temp) == parent(cible) && base(temp).rfind(prefixeTemporaire(cible), 0) == 0
           && base(temp).find('/') == std::string::npos;
}

// Les temporaires laissés à côté d'une cible par une tentative morte avant son plan. Seulement
// sous le verrou, après l'achèvement de tout plan : aucun n'est alors attendu par personne.
void retirerVieuxTemporaires(const std::string& cible)
{
    std::error_code e;
    const std::string debut = prefixeTemporaire(cible);
    for (const auto& entree : fs::directory_iterator(parent(cible), e)) {
        if (entree.path().filename().string().rfind(debut, 0) == 0) ::unlink(entree.path().c_str());
    }
}

std::string normal(const std::string& chemin)
{
    char reel[PATH_MAX];
    return ::realpath(chemin.c_str(), reel) ? std::string(reel) : fs::path(chemin).lexically_normal().string();
}

std::string pourquoi(const std::string& chemin, int erreur)
{
    if (erreur == EACCES || erreur == EPERM || erreur == EROFS)
        return parent(chemin) + " n'est pas modifiable (" + std::strerror(erreur) + ")";
    return chemin + " : " + std::strerror(erreur);
}

void synchroniserDossier(const std::string& dossier)
{
    const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Le verrou des installations d'un préfixe, tenu par ce processus tant que l'objet vit.
struct Verrou {
    int fd = -1;
    ~Verrou()
    {
        if (fd >= 0) ::close(fd);  // rend le verrou
    }

    // Rien si le verrou est pris, sinon la raison ; attend au plus attenteVerrou secondes.
    std::optional<std::string> prendre(const std::string& dossierModules)
    {
        const std::string chemin = dossierModules + "/" + nomVerrou;
        fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Un utilisateur sans droit d'écriture peut encore verrouiller un fichier existant.
        if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return pourquoi(chemin, errno);
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(attenteVerrou);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return pourquoi(chemin, errno);
            if (std::chrono::steady_clock::now() >= fin) return std::string("une autre installation est en cours");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
};

// Copie `source` vers `destination` (créée, jamais suivie si c'est un lien), puis fsync.
int copier(const std::string& source, const std::string& destination, mode_t mode)
{
    const int entree = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (entree < 0) return errno;
    const int sortie = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (sortie < 0) {
        const int e = errno;
        ::close(entree);
        return e;
    }
    int e = 0;
    char tampon[1 << 16];
    for (;;) {
        const ssize_t lu = ::read(entree, tampon, sizeof tampon);
        if (lu < 0 && errno == EINTR) continue;
        if (lu < 0) { e = errno; break; }
        if (lu == 0) break;
        if ((e = ecrireTout(sortie, std::string_view(tampon, static_cast<size_t>(lu))))) break;
    }
    if (!e && ::fchmod(sortie, mode) != 0) e = errno;  // sans umask
    if (!e && ::fsync(sortie) != 0) e = errno;
    ::close(sortie);
    ::close(entree);
    return e;
}

void retirerTemporaires(const Plan& plan)
{
    for (const auto& [temp, cible] : plan) ::unlink(temp.c_str());
}

// La cible d'un chemin de l'arbre préparé, ou rien s'il n'en a pas : la règle de l'extraction.
std::optional<std::string> cibleDe(const fs::path& relatif, const Cibles& cibles)
{
    if (!ArbrePublication::cheminAdmis(relatif.string(), false)) return std::nullopt;
    const std::vector<std::string> parties(relatif.begin(), relatif.end());
    if (parties[0] == "bin") return cibles.executable;
    if (parties[0] == "lib") return cibles.modules + "/" + parties[2];
    std::string chemin = cibles.ressources;
    for (size_t i = 2; i < parties.size(); ++i) chemin += "/" + parties[i];
    return chemin;
}

std::string chemin(const Cibles& cibles) { return cibles.modules + "/" + nomPlan; }

}  // namespace

Cibles ciblesDuProcessus()
{
    Cibles c;
    char lien[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", lien, sizeof lien - 1);
    std::string executable = n > 0 ? std::string(lien, static_cast<size_t>(n)) : std::string();
    const std::string efface = " (deleted)";  // déjà remplacé par une autre installation
    if (executable.size() > efface.size() && executable.compare(executable.size() - efface.size(), efface.size(), efface) == 0)
        executable.resize(executable.size() - efface.size());
    c.executable = executable;
    const std::string dossier = parent(executable);
    c.modules = existe(dossier + "/libpavoix-maj.so") ? dossier : normal(dossier + "/../lib/pavoix");
    const auto info = cheminRessource("Info");
    c.ressources = info ? parent(normal(*info)) : normal(dossier + "/../share/pavoix");
    return c;
}

std::optional<std::string> preparer(const std::string& arbre, const Cibles& cibles, Plan& plan)
{
    plan.clear();
    std::vector<std::pair<fs::path, std::string>> fichiers;
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(arbre, e); !e && it != fs::recursive_directory_iterator();
         it.increment(e)) {
        const auto statut = it->symlink_status(e);
        if (e) break;
        if (fs::is_directory(statut)) continue;
        const fs::path relatif = it->path().lexically_relative(arbre);
        const auto cible = fs::is_regular_file(statut) ? cibleDe(relatif, cibles) : std::nullopt;
        if (!cible) return "arbre préparé inattendu (" + relatif.string() + ")";
        fichiers.emplace_back(it->path(), *cible);
    }
    if (e) return "arbre préparé illisible (" + e.message() + ")";
    if (fichiers.empty()) return std::string("arbre préparé vide");
    // Un dossier là où un fichier est attendu ferait échouer son renommage après le plan.
    for (const auto& [source, cible] : fichiers) {
        struct stat s {};
        if (::lstat(cible.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) return cible + " est un dossier";
    }

    for (const auto& [source, cible] : fichiers) {
        // Les sous-dossiers des ressources peuvent être nouveaux.
        if (g_mkdir_with_parents(parent(cible).c_str(), 0755) != 0) {
            const int erreur = errno;
            retirerTemporaires(plan);
            return pourquoi(cible, erreur);
        }
        retirerVieuxTemporaires(cible);  // preparer tourne sous le verrou d'installer
        const std::string temp = temporaire(cible);
        struct stat s {};
        const mode_t mode = ::stat(source.c_str(), &s) == 0 && (s.st_mode & S_IXUSR) ? 0755 : 0644;
        if (const int erreur = copier(source, temp, mode)) {
            ::unlink(temp.c_str());
            retirerTemporaires(plan);
            return pourquoi(temp, erreur);
        }
        plan.emplace_back(temp, cible);
    }
    return std::nullopt;
}

std::optional<std::string> engager(const Plan& plan, const Cibles& cibles)
{
    std::string texte;
    for (const auto& [temp, cible] : plan) texte += temp + '\t' + cible + '\n';
    const std::string final = chemin(cibles);
    const std::string temp = final + ".nouveau";
    ::unlink(temp.c_str());  // reste d'un processus mort avant son renommage (sous le verrou)
    if (const int erreur = remplacerFichier(final, texte, 0644, temp)) return pourquoi(final, erreur);
    synchroniserDossier(cibles.modules);
    return std::nullopt;
}

namespace {
// Renomme chaque temporaire sur sa cible ; rend la première erreur (errno), 0 si tout est fait.
int renommer(const Plan& plan, std::optional<std::string>& echec)
{
    int premiere = 0;
    std::set<std::string> dossiers;
    for (const auto& [temp, cible] : plan) {
        if (::rename(temp.c_str(), cible.c_str()) != 0 && !premiere) {
            premiere = errno;
            echec = pourquoi(cible, premiere);
        }
        dossiers.insert(parent(cible));
    }
    for (const auto& d : dossiers) synchroniserDossier(d);
    return premiere;
}

void retirerPlan(const std::string& dossierModules)
{
    ::unlink((dossierModules + "/" + nomPlan).c_str());
    synchroniserDossier(dossierModules);
}

// Achève le plan de `dossierModules`, verrou tenu. Rend true si un plan a été trouvé.
bool achever(const std::string& dossierModules)
{
    const std::string fichier = dossierModules + "/" + nomPlan;
    // GLib plutôt qu'un flux : les flux de la bibliothèque C++ statique apportent ses locales,
    // que le démarrage de chaque verbe paierait.
    gchar* contenu = nullptr;
    gsize taille = 0;
    if (!g_file_get_contents(fichier.c_str(), &contenu, &taille, nullptr)) return false;
    const std::string texte(contenu, taille);
    g_free(contenu);
    Plan plan;
    for (std::size_t debut = 0; debut < texte.size();) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string ligne = texte.substr(debut, fin - debut);
        debut = fin + 1;
        const auto tab = ligne.find('\t');
        if (tab == std::string::npos) continue;
        std::string temp = ligne.substr(0, tab), cible = ligne.substr(tab + 1);
        // Seuls des temporaires de l'installation, posés à côté de leur cible.
        if (cible.empty() || cible.front() != '/' || !estTemporaireDe(temp, cible)) continue;
        plan.emplace_back(std::move(temp), std::move(cible));
    }
    Plan restants;
    for (const auto& paire : plan) {
        if (existe(paire.first)) restants.push_back(paire);
    }
    std::optional<std::string> echec;
    const int erreur = renommer(restants, echec);
    if (!erreur) {
        retirerPlan(dossierModules);
        noter("mise à jour : installation interrompue achevée");
    } else if (erreur == EACCES || erreur == EPERM || erreur == EROFS) {
        // Un processus qui a les droits achèvera.
        noter("mise à jour : installation interrompue non achevée (" + *echec + ")");
    } else {
        // Échec qui ne passera pas : ne pas le retenter à chaque démarrage.
        for (const auto& [temp, cible] : restants) ::unlink(temp.c_str());
        retirerPlan(dossierModules);
        noter("mise à jour : installation interrompue abandonnée (" + *echec + ")");
    }
    return true;
}

// La version (CFBundleVersion) d'un fichier Info, ou rien.
std::optional<std::string> versionDe(const std::string& info)
{
    GKeyFile* cles = g_key_file_new();
    std::optional<std::string> version;
    if (g_key_file_load_from_file(cles, info.c_str(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar* v = g_key_file_get_string(cles, InfoPaquet::groupeFichier, InfoPaquet::cleVersion, nullptr)) {
            if (*v) version = v;
            g_free(v);
        }
    }
    g_key_file_free(cles);
    return version;
}
}  // namespace

std::optional<std::string> appliquer(const Plan& plan, const Cibles& cibles)
{
    std::optional<std::string> echec;
    if (renommer(plan, echec)) return echec;  // le plan reste : le prochain démarrage reprend
    retirerPlan(cibles.modules);
    return std::nullopt;
}

std::optional<std::string> installer(const std::string& arbre, const Cibles& cibles)
{
    Verrou verrou;
    if (auto e = verrou.prendre(cibles.modules)) return e;
    achever(cibles.modules);  // l'installation qu'un autre a laissée en route, d'abord

    // La version installée a pu changer depuis la préparation : jamais de retour en arrière.
    const auto nouvelle = versionDe(arbre + "/share/pavoix/Info");
    if (!nouvelle) return std::string("version de l'arbre préparé inconnue");
    const auto installee = versionDe(cibles.ressources + "/Info");
    if (installee && Versions::comparer(*nouvelle, *installee) <= 0) return "déjà en version " + *installee;

    Plan plan;
    if (auto e = preparer(arbre, cibles, plan)) return e;
    if (auto e = engager(plan, cibles)) {
        retirerTemporaires(plan);
        return e;
    }
    return appliquer(plan, cibles);
}

bool reprendre(const std::string& dossierModules)
{
    if (!existe(dossierModules + "/" + nomPlan)) return false;
    Verrou verrou;
    if (auto e = verrou.prendre(dossierModules)) {
        noter("mise à jour : installation interrompue non achevée (" + *e + ")");
        return true;
    }
    return achever(dossierModules);
}

void reprendreInstallation()
{
    const std::string dossier = dossierExecutable();
    if (dossier.empty()) return;
    for (const std::string& d : {dossier, dossier + "/../lib/pavoix"}) {
        if (existe(d + "/" + nomPlan)) {
            reprendre(normal(d));
            return;
        }
    }
}

}  // namespace InstallationMaj
