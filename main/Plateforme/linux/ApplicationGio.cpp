/*
 * Finds an external desktop application by its identifier, starts it through GIO, and follows or
 * stops its processes. Two sources tell what runs: the environment of each process in /proc, which
 * shows the entry it was launched from, and the session bus, which gives the process holding the
 * application's name. The helpers gather these facts afresh on each call, and the class combines
 * them to list, confirm or signal processes. The only state kept besides the identifier is the bus
 * connection, tried once on first need; without it the bus-based answers are simply empty.
 */
#include "Plateforme/linux/ApplicationGio.h"

#include "Plateforme/linux/BusBorne.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* groupeEntree = "Desktop Entry";
constexpr const char* cleVersion = "X-CFBundleShortVersionString";
// The '=' is part of each prefix: without it, this one would also match the variable ending in
// _PID, and the entry path would be overwritten with a number.
constexpr const char* varFichier = "GIO_LAUNCHED_DESKTOP_FILE=";
constexpr const char* varPid = "GIO_LAUNCHED_DESKTOP_FILE_PID=";
constexpr const char* varBus = "DBUS_SESSION_BUS_ADDRESS=";
constexpr int delaiBusMs = 1000;

// An unset variable and an empty one both come back as "", so callers treat them alike.
std::string variable(const char* nom)
{
    const char* valeur = std::getenv(nom);
    return valeur ? valeur : "";
}

bool absolu(const std::string& chemin) { return !chemin.empty() && chemin.front() == '/'; }

// The size test keeps a lone "/" intact; "/usr/share//" becomes "/usr/share".
std::string sansBarreFinale(std::string chemin)
{
    while (chemin.size() > 1 && chemin.back() == '/') chemin.pop_back();
    return chemin;
}

// Les dossiers de données dans l'ordre de recherche, relus à chaque appel.
std::vector<std::string> dossiersDonnees()
{
    std::vector<std::string> dossiers;
    std::string maison = variable("XDG_DATA_HOME");
    if (!absolu(maison)) {
        std::string home = variable("HOME");
        // GLib's answer is the fallback for a HOME that is missing or relative, so the user folder
        // always has a base.
        if (!absolu(home)) home = g_get_home_dir();
        maison = home + "/.local/share";
    }
    dossiers.push_back(sansBarreFinale(maison));

    std::string systeme = variable("XDG_DATA_DIRS");
    if (systeme.empty()) systeme = "/usr/local/share/:/usr/share/";
    size_t debut = 0;
    // The bound is inclusive so that a last part of zero length ends the loop normally. With the
    // default value, the first ':' is at 17 and gives "/usr/local/share"; the next search starts
    // at 18, finds none, stops at the size, 29, and gives "/usr/share"; 30 then ends the loop.
    // Empty parts, as in "/a::/b", are dropped by absolu.
    while (debut <= systeme.size()) {
        size_t fin = systeme.find(':', debut);
        if (fin == std::string::npos) fin = systeme.size();
        const std::string dossier = systeme.substr(debut, fin - debut);
        if (absolu(dossier)) dossiers.push_back(sansBarreFinale(dossier));
        debut = fin + 1;
    }
    return dossiers;
}

// Reads until end of file instead of asking for the size first, because files in /proc report a
// size of 0. A file that cannot be opened gives "", and a read error keeps what was already read,
// so callers cannot tell an empty file from an unreadable one.
std::string lireFichier(const std::string& chemin)
{
    std::string contenu;
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return contenu;
    char tampon[8192];
    for (;;) {
        const ssize_t lu = ::read(fd, tampon, sizeof tampon);
        if (lu < 0 && errno == EINTR) continue;
        if (lu <= 0) break;
        contenu.append(tampon, static_cast<size_t>(lu));
    }
    ::close(fd);
    return contenu;
}

// Ce que GIO a laissé dans l'environnement initial d'un processus lancé d'une entrée.
struct Lancement {
    std::string entree;
    int pid = 0;
    std::optional<std::string> bus;  // l'adresse du bus de session de son environnement
};

// Walks the NUL-separated environment block of the process. The block is the one received at exec,
// so later changes made by the process through setenv do not appear. An unreadable block is empty
// and ends in nullopt, like that of a process not started by GIO.
std::optional<Lancement> lancementDe(int pid)
{
    const std::string environ = lireFichier("/proc/" + std::to_string(pid) + "/environ");
    Lancement l;
    bool vuEntree = false, vuPid = false;
    size_t debut = 0;
    while (debut < environ.size()) {
        size_t fin = environ.find('\0', debut);
        if (fin == std::string::npos) fin = environ.size();
        const std::string_view v(environ.data() + debut, fin - debut);
        if (v.starts_with(varFichier)) {
            l.entree = v.substr(std::strlen(varFichier));
            vuEntree = true;
        } else if (v.starts_with(varBus)) {
            l.bus = std::string(v.substr(std::strlen(varBus)));
        } else if (v.starts_with(varPid)) {
            const std::string nombre(v.substr(std::strlen(varPid)));
            char* reste = nullptr;
            const long n = std::strtol(nombre.c_str(), &reste, 10);
            // The whole text must be a positive number that fits an int: "412" is kept, "412x" is
            // refused by *reste, and an overflowing value is stopped by the upper bound.
            if (!nombre.empty() && *reste == '\0' && n > 0 && n <= INT32_MAX) {
                l.pid = static_cast<int>(n);
                vuPid = true;
            }
        }
        debut = fin + 1;
    }
    // The path alone does not say which process was launched, and the pid alone does not say from
    // what, so both are required. The bus address stays optional.
    if (!vuEntree || !vuPid) return std::nullopt;
    return l;
}

// The owner of the /proc directory is the owner of the process. A process that has ended in the
// meantime makes stat fail and counts as not ours.
bool aUtilisateur(int pid)
{
    struct stat st {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::getuid();
}

std::string nomDeBase(const std::string& chemin)
{
    const size_t barre = chemin.rfind('/');
    return barre == std::string::npos ? chemin : chemin.substr(barre + 1);
}

// Une copie lancée dans une autre session (un autre bus de session, au même utilisateur)
// n'est pas la nôtre : on ne lui parle pas, on ne lui demande pas de quitter. Sans adresse
// d'un côté ou de l'autre, rien ne permet d'en juger : elle compte.
bool memeSession(const Lancement& l)
{
    const char* notre = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return !notre || !*notre || !l.bus || *l.bus == notre;
}

// Le processus a été lancé lui-même (pas un de ses enfants) d'une entrée de ce nom, dans
// cette session.
bool estCopieLancee(int pid, const std::string& nomEntree)
{
    // Cheapest test first: lancees calls this for each process of the system, and the stat spares
    // reading environments that belong to other users.
    if (!aUtilisateur(pid)) return false;
    const auto l = lancementDe(pid);
    // If GIO launched 412 and 412 forked 413, both carry the pid 412 in their environment: 412 ==
    // 412 passes, 412 != 413 does not. Only the base name of the entry is compared, so it does not
    // matter which data folder it came from.
    return l && l->pid == pid && nomDeBase(l->entree) == nomEntree && memeSession(*l);
}

struct Proprietaire {
    int pid = 0;
    std::optional<int> copie;  // le pid de la copie qui l'a lancé, d'après son environnement
};

// Le propriétaire du nom sur le bus de session, quand c'est un processus de l'utilisateur.
std::optional<Proprietaire> proprietaireDuNom(GDBusConnection* bus, const std::string& nom)
{
    if (!bus) return std::nullopt;
    GVariant* reponse = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionCredentials", g_variant_new("(s)", nom.c_str()), G_VARIANT_TYPE("(a{sv})"),
        G_DBUS_CALL_FLAGS_NONE, delaiBusMs, nullptr, nullptr);
    if (!reponse) return std::nullopt;  // pas de propriétaire (ou bus muet)

    guint32 pid = 0, uid = G_MAXUINT32;
    GVariant* dictionnaire = g_variant_get_child_value(reponse, 0);
    const bool avecPid = g_variant_lookup(dictionnaire, "ProcessID", "u", &pid);
    const bool avecUid = g_variant_lookup(dictionnaire, "UnixUserID", "u", &uid);
    g_variant_unref(dictionnaire);
    g_variant_unref(reponse);
    // The pid must be non-zero and fit an int, since it may later be handed to kill, where 0 would
    // address the caller's whole process group.
    if (!avecPid || !avecUid || pid == 0 || pid > INT32_MAX || uid != ::getuid()) return std::nullopt;

    Proprietaire p;
    p.pid = static_cast<int>(pid);
    // When a script launched as 400 starts the application as 412, the owner is 412 and copie is
    // 400. An owner launched directly has its own pid here, and one started outside GIO leaves it
    // empty.
    if (const auto l = lancementDe(p.pid)) p.copie = l->pid;
    return p;
}

// Dans l'enfant, avant exec : l'application ne dépend plus du terminal ni du groupe du lanceur.
void detacher(gpointer) { (void)::setsid(); }
}  // namespace

ApplicationGio::ApplicationGio(std::string identifiant) : identifiant_(std::move(identifiant)) {}

ApplicationGio::~ApplicationGio()
{
    if (bus_) g_object_unref(bus_);
}

GDBusConnection* ApplicationGio::bus()
{
    // Une seule tentative, bornée : un bus absent ou muet ne retient pas chaque appel.
    if (!busEssaye_) {
        // Set before the attempt, so a failure is remembered too and later calls return nullptr at
        // once.
        busEssaye_ = true;
        bus_ = busDeSession(delaiBusMs);
    }
    return bus_;
}

std::vector<std::string> ApplicationGio::copies()
{
    std::vector<std::string> trouvees;
    std::vector<std::string> reelles;
    for (const auto& dossier : dossiersDonnees()) {
        const std::string chemin = dossier + "/applications/" + identifiant_ + ".desktop";
        if (!g_file_test(chemin.c_str(), G_FILE_TEST_IS_REGULAR)) continue;
        char* reel = ::realpath(chemin.c_str(), nullptr);
        // The resolved path serves only to spot duplicates, with the plain path as fallback when
        // realpath fails. The list keeps the unresolved path: GIO passes it on to the launched
        // process, and estCopieLancee expects its last part to be the identifier plus ".desktop",
        // which a link's target may not be.
        const std::string cle = reel ? reel : chemin;
        std::free(reel);
        if (std::find(reelles.begin(), reelles.end(), cle) != reelles.end()) continue;
        reelles.push_back(cle);
        trouvees.push_back(chemin);
    }
    return trouvees;
}

std::string ApplicationGio::version(const std::string& copie)
{
    GKeyFile* fichier = g_key_file_new();
    std::string version = "0";
    if (g_key_file_load_from_file(fichier, copie.c_str(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar* texte = g_key_file_get_string(fichier, groupeEntree, cleVersion, nullptr)) {
            version = texte;
            g_free(texte);
        }
    }
    g_key_file_free(fichier);
    return version;
}

std::vector<ApplicationExterne::Lancee> ApplicationGio::lancees()
{
    std::vector<Lancee> liste;
    const std::string nomEntree = identifiant_ + ".desktop";
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(proc)) {
            char* reste = nullptr;
            const long pid = std::strtol(e->d_name, &reste, 10);
            // Keeps only the entries of /proc whose name is a whole positive number; "self" or "."
            // leaves text behind the number and is skipped.
            if (*reste != '\0' || pid <= 0 || pid > INT32_MAX) continue;
            if (estCopieLancee(static_cast<int>(pid), nomEntree)) liste.push_back({static_cast<int>(pid)});
        }
        ::closedir(proc);
    }
    if (const auto p = proprietaireDuNom(bus(), identifiant_)) {
        const auto listee = [&](int pid) {
            return std::any_of(liste.begin(), liste.end(), [&](const Lancee& l) { return l.pid == pid; });
        };
        // The owner is added only if neither it nor its launcher is listed. With 400 listed and an
        // owner 412 whose copie is 400, nothing is added, as both are one running copy. If copie
        // names an unrelated process, such as a terminal, the owner gets its own line.
        if (!listee(p->pid) && !(p->copie && listee(*p->copie))) liste.push_back({p->pid});
    }
    return liste;
}

bool ApplicationGio::lancementFini(const Lancee& lancee)
{
    const auto p = proprietaireDuNom(bus(), identifiant_);
    // An empty copie compares unequal to any pid, so an owner without launch information matches
    // only by its own pid.
    return p && (p->pid == lancee.pid || p->copie == lancee.pid);
}

bool ApplicationGio::lancer(const std::string& copie, const char* adresse)
{
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(copie.c_str());
    if (!info) {
        std::fprintf(stderr, "gio: %s: entrée de bureau inutilisable\n", copie.c_str());
        return false;
    }
    // A null list launches the entry without any address. The cast only satisfies the list's
    // pointer type: the text remains the caller's, and g_list_free releases the nodes alone.
    GList* adresses = adresse ? g_list_append(nullptr, const_cast<char*>(adresse)) : nullptr;
    const int nul = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    GError* erreur = nullptr;
    const gboolean lance = g_desktop_app_info_launch_uris_as_manager_with_fds(
        info, adresses, nullptr, G_SPAWN_SEARCH_PATH, detacher, nullptr, nullptr, nullptr,
        nul, nul, nul, &erreur);
    if (!lance) std::fprintf(stderr, "gio: %s\n", erreur ? erreur->message : copie.c_str());
    g_clear_error(&erreur);
    // The child has its own duplicates by now, so the launcher's descriptor can be closed whether
    // or not the launch succeeded.
    if (nul >= 0) ::close(nul);
    g_list_free(adresses);
    g_object_unref(info);
    return lance;
}

bool ApplicationGio::demarrerCache(const std::string& copie) { return lancer(copie, nullptr); }

bool ApplicationGio::ouvrir(const std::string& copie, const std::string& adresse)
{
    return lancer(copie, adresse.c_str());
}

void ApplicationGio::quitter(const Lancee& lancee)
{
    // The owner is looked up before any signal, because a copy that ends could release the name
    // and leave its second process unknown.
    const auto p = proprietaireDuNom(bus(), identifiant_);
    // The pid comes from an earlier list and may since have been reused, hence the new check. For
    // a script 400 and an owner 412, both are signalled; if 400 has already ended, this test fails
    // but the one below still reaches 412.
    if (estCopieLancee(lancee.pid, identifiant_ + ".desktop") || (p && p->pid == lancee.pid))
        (void)::kill(lancee.pid, SIGTERM);
    // Une copie lancée par un script intermédiaire : le processus qui tient le nom pour elle.
    if (p && p->pid != lancee.pid && p->copie == lancee.pid) (void)::kill(p->pid, SIGTERM);
}

void ApplicationGio::activer()
{
    GDBusConnection* connexion = bus();
    if (!connexion) return;
    // Chemin d'objet de GApplication : l'identifiant, '.' devenus '/' et '-' devenus '_'.
    std::string chemin = "/" + identifiant_;
    // "org.exemple.Mon-App" becomes "/org/exemple/Mon_App". An identifier that still gives no
    // valid path is dropped by the test below, since GDBus requires a valid one.
    std::replace(chemin.begin(), chemin.end(), '.', '/');
    std::replace(chemin.begin(), chemin.end(), '-', '_');
    if (g_variant_is_object_path(chemin.c_str())) {
        // The method takes one a{sv} argument, sent empty; the element type must be given because
        // an empty array has nothing to infer it from. The references are floating and end up
        // owned by the call, so nothing is released here. The call only queues the message, and
        // vider then waits for it to be written, which matters if the process ends soon after.
        GVariant* plateforme = g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0);
        // Sans réponse attendue : une application muette ou absente ne retient pas le lanceur.
        g_dbus_connection_call(connexion, identifiant_.c_str(), chemin.c_str(), "org.freedesktop.Application",
                               "Activate", g_variant_new_tuple(&plateforme, 1), nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        (void)vider(connexion, delaiBusMs);
    }
}
