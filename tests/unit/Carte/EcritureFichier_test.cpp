#include "Carte/EcritureFichier.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {
// Un dossier temporaire à soi, retiré en fin de portée.
struct Dossier {
    fs::path chemin;
    Dossier()
    {
        std::string modele = (fs::temp_directory_path() / "pavoix-ecriture-XXXXXX").string();
        chemin = ::mkdtemp(modele.data());
    }
    ~Dossier() { fs::remove_all(chemin); }
    std::string operator/(const std::string& nom) const { return (chemin / nom).string(); }
    // Les temporaires laissés (noms en point).
    size_t caches() const
    {
        size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(chemin)) n += e.path().filename().string().starts_with(".");
        return n;
    }
};

std::string lire(const std::string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void ecrire(const std::string& chemin, const std::string& texte, mode_t mode)
{
    std::ofstream(chemin, std::ios::binary) << texte;
    ASSERT_EQ(::chmod(chemin.c_str(), mode), 0);
}

struct stat etat(const std::string& chemin, bool suivre = true)
{
    struct stat s {};
    EXPECT_EQ(suivre ? ::stat(chemin.c_str(), &s) : ::lstat(chemin.c_str(), &s), 0) << chemin;
    return s;
}

mode_t masque()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// Lit ce qui arrive sur `fd` jusqu'à `attendu` octets, la fin, ou dix secondes sans rien
// (un tube que l'écriture a remplacé au lieu de l'écrire ne reçoit jamais rien).
std::string lireTube(int fd, size_t attendu)
{
    std::string lu;
    char bloc[4096];
    while (lu.size() < attendu) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = ::read(fd, bloc, sizeof bloc);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) break;
        lu.append(bloc, static_cast<size_t>(n));
    }
    return lu;
}
}  // namespace

// Ce qui se trouve au chemin décide : créé, remplacé d'un coup, ou écrit à travers.
TEST(EcritureFichier, FichiersOrdinairesEtLiens)
{
    struct Cas {
        const char* nom;
        void (*preparer)(const Dossier&);
        const char* chemin;  // où l'on écrit
        const char* cible;   // où le contenu doit arriver
        mode_t mode;         // mode attendu de la cible (0 : celui d'un fichier neuf)
        const char* lien;    // doit rester un lien symbolique (ou nul)
    };
    const Cas cas[] = {
        {"nouveau", [](const Dossier&) {}, "carte.png", "carte.png", 0, nullptr},
        {"existant 0640", [](const Dossier& d) { ecrire(d / "carte.png", "ancien", 0640); }, "carte.png", "carte.png",
         0640, nullptr},
        {"existant 0604 sans extension", [](const Dossier& d) { ecrire(d / "carte", "ancien", 0604); }, "carte",
         "carte", 0604, nullptr},
        {"lien relatif vers un fichier",
         [](const Dossier& d) {
             fs::create_directories(d.chemin / "images");
             ecrire(d / "images/vraie.png", "ancien", 0644);
             fs::create_symlink("images/vraie.png", d.chemin / "lien.png");
         },
         "lien.png", "images/vraie.png", 0644, "lien.png"},
        {"chaîne de liens",
         [](const Dossier& d) {
             ecrire(d / "vraie.png", "ancien", 0600);
             fs::create_symlink(d / "vraie.png", d.chemin / "milieu");
             fs::create_symlink("milieu", d.chemin / "lien.png");
         },
         "lien.png", "vraie.png", 0600, "lien.png"},
        {"lien qui ne mène à rien",
         [](const Dossier& d) {
             fs::create_directories(d.chemin / "images");
             fs::create_symlink("images/nouvelle.png", d.chemin / "lien.png");
         },
         "lien.png", "images/nouvelle.png", 0, "lien.png"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const Dossier d;
        c.preparer(d);
        ASSERT_TRUE(ecrireFichier(d / c.chemin, "\x89PNG nouveau"));
        EXPECT_EQ(lire(d / c.cible), "\x89PNG nouveau");
        const struct stat s = etat(d / c.cible, false);
        EXPECT_TRUE(S_ISREG(s.st_mode));
        EXPECT_EQ(s.st_mode & 07777, c.mode ? c.mode : 0666 & ~masque());
        if (c.lien) {
            EXPECT_TRUE(S_ISLNK(etat(d / c.lien, false).st_mode));
        }
        EXPECT_EQ(d.caches(), 0u);
    }
}

TEST(EcritureFichier, GardeLeProprietaire)
{
    if (::geteuid() != 0) GTEST_SKIP() << "donner un fichier à un autre demande root";
    const Dossier d;
    ecrire(d / "carte.png", "ancien", 0640);
    ASSERT_EQ(::chown((d / "carte.png").c_str(), 4321, 4322), 0);
    fs::create_symlink("carte.png", d.chemin / "lien");
    for (const char* chemin : {"carte.png", "lien"}) {
        SCOPED_TRACE(chemin);
        ASSERT_TRUE(ecrireFichier(d / chemin, std::string("nouveau ") + chemin));
        const struct stat s = etat(d / "carte.png");
        EXPECT_EQ(s.st_uid, 4321u);
        EXPECT_EQ(s.st_gid, 4322u);
        EXPECT_EQ(s.st_mode & 07777, 0640u);
        EXPECT_EQ(lire(d / "carte.png"), std::string("nouveau ") + chemin);
    }
    EXPECT_EQ(d.caches(), 0u);
}

// Un fichier d'un autre, qu'on ne peut lui rendre après un renommage mais qu'on peut écrire :
// réécrit en place, il reste à lui.
TEST(EcritureFichier, FichierDUnAutreReecritEnPlace)
{
    if (::geteuid() != 0) GTEST_SKIP() << "jouer deux utilisateurs demande root";
    const Dossier d;
    ASSERT_EQ(::chmod(d.chemin.c_str(), 0777), 0);
    ecrire(d / "carte.png", "ancien", 0666);
    ASSERT_EQ(::chown((d / "carte.png").c_str(), 4322, 4322), 0);
    const pid_t fils = ::fork();
    ASSERT_GE(fils, 0);
    if (fils == 0) {
        const bool ok = ::setgid(4321) == 0 && ::setuid(4321) == 0 && ecrireFichier(d / "carte.png", "nouveau");
        ::_exit(ok ? 0 : 1);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(fils, &statut, 0), fils);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    const struct stat s = etat(d / "carte.png");
    EXPECT_EQ(s.st_uid, 4322u);
    EXPECT_EQ(s.st_mode & 07777, 0666u);
    EXPECT_EQ(lire(d / "carte.png"), "nouveau");
    EXPECT_EQ(d.caches(), 0u);
}

// Un tube nommé reçoit les octets et reste un tube ; directement ou par un lien.
TEST(EcritureFichier, TubeNommeEcritATravers)
{
    for (bool parLien : {false, true}) {
        SCOPED_TRACE(parLien ? "par un lien" : "direct");
        const Dossier d;
        ASSERT_EQ(::mkfifo((d / "tube").c_str(), 0600), 0);
        if (parLien) fs::create_symlink("tube", d.chemin / "lien");
        const std::string contenu(100000, 'p');  // plus que la capacité d'un tube
        // Le lecteur ouvert d'abord, sans attendre : l'ouverture de l'écriture ne bloque pas.
        const int fd = ::open((d / "tube").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string lu;
        std::thread lecteur([&] { lu = lireTube(fd, contenu.size()); });
        const bool ok = ecrireFichier(d / (parLien ? "lien" : "tube"), contenu);
        lecteur.join();
        ::close(fd);
        EXPECT_TRUE(ok);
        EXPECT_EQ(lu, contenu);
        EXPECT_TRUE(S_ISFIFO(etat(d / "tube", false).st_mode));
        if (parLien) {
            EXPECT_TRUE(S_ISLNK(etat(d / "lien", false).st_mode));
        }
        EXPECT_EQ(d.caches(), 0u);
    }
}

// /dev/stdout est un lien vers /proc/self/fd/1 : le même montage, dans un dossier à soi, vers
// un tube du test. Les octets passent par le tube et le lien reste.
TEST(EcritureFichier, LienVersUnDescripteurCommeDevStdout)
{
    int tube[2];
    ASSERT_EQ(::pipe2(tube, O_CLOEXEC), 0);
    const std::string descripteur = "/proc/self/fd/" + std::to_string(tube[1]);
    const Dossier d;
    fs::create_symlink(descripteur, d.chemin / "sortie");
    for (const std::string& chemin : {d / "sortie", descripteur}) {
        SCOPED_TRACE(chemin);
        ASSERT_TRUE(ecrireFichier(chemin, "\x89PNG par le tube"));
        EXPECT_EQ(lireTube(tube[0], 16), "\x89PNG par le tube");
    }
    EXPECT_TRUE(S_ISLNK(etat(d / "sortie", false).st_mode));
    EXPECT_TRUE(S_ISFIFO(etat(descripteur).st_mode));
    EXPECT_EQ(d.caches(), 0u);
    ::close(tube[0]);
    ::close(tube[1]);
}

// Un périphérique (le nœud de /dev/null recréé dans un dossier à soi) reçoit les octets et
// reste un périphérique.
TEST(EcritureFichier, PeripheriqueEcritATravers)
{
    const Dossier d;
    if (::mknod((d / "nul").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "créer un nœud de périphérique demande root";
    fs::create_symlink("nul", d.chemin / "lien");
    for (const char* chemin : {"nul", "lien"}) {
        SCOPED_TRACE(chemin);
        EXPECT_TRUE(ecrireFichier(d / chemin, "\x89PNG"));
        const struct stat s = etat(d / "nul", false);
        EXPECT_TRUE(S_ISCHR(s.st_mode));
        EXPECT_EQ(s.st_rdev, makedev(1, 3));
    }
    EXPECT_TRUE(S_ISLNK(etat(d / "lien", false).st_mode));
    EXPECT_EQ(d.caches(), 0u);
}

TEST(EcritureFichier, EchecsSansRienLaisser)
{
    const Dossier d;
    ecrire(d / "carte", "ancien", 0644);
    fs::create_directories(d.chemin / "sousdossier");
    fs::create_symlink("sousdossier", d.chemin / "lienDossier");
    fs::create_symlink("absent/x.png", d.chemin / "lienPerdu");
    fs::create_symlink("boucle", d.chemin / "boucle");
    for (const std::string& chemin : {d / "absent/x.png", d / "sousdossier", d / "lienDossier", d / "lienPerdu",
                                      d / "boucle", d / "sousdossier/", std::string()}) {
        SCOPED_TRACE(chemin);
        EXPECT_FALSE(ecrireFichier(chemin, "png"));
    }
    EXPECT_FALSE(ecrireFichier(d / "carte", ""));
    EXPECT_EQ(lire(d / "carte"), "ancien");
    EXPECT_FALSE(fs::exists(d.chemin / "absent"));
    EXPECT_EQ(d.caches(), 0u);
}
