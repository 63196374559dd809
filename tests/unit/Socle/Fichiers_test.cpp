/*
 * Checks complete writes to a descriptor and the replacement of a file through a temporary one.
 * Results are 0 or an errno value, and one special value when the preparation step gives up. After
 * a failure the tests look for two things: the old content is intact, and the directory has no
 * extra entry.
 */
#include "Socle/Fichiers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
struct Dossier {
    fs::path chemin;
    Dossier()
    {
        std::string modele = (fs::temp_directory_path() / "fichiers-XXXXXX").string();
        // mkdtemp writes the final name into the string's own buffer, which is why data() is
        // passed and not c_str().
        chemin = ::mkdtemp(modele.data());
    }
    ~Dossier() { fs::remove_all(chemin); }
};

std::string lire(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

// Counts direct entries, hidden ones included, so a forgotten temporary shows whatever its name; a
// subdirectory counts as one.
size_t entrees(const fs::path& d) { return static_cast<size_t>(std::distance(fs::directory_iterator(d), {})); }
}  // namespace

TEST(Fichiers, EcrireToutEcritChaqueOctet)
{
    Dossier d;
    const fs::path p = d.chemin / "f";
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // One mebibyte, to be compared in full after reading it back.
    const std::string grand(1 << 20, 'x');
    EXPECT_EQ(ecrireTout(fd, grand), 0);
    EXPECT_EQ(ecrireTout(fd, ""), 0);
    ::close(fd);
    EXPECT_EQ(lire(p), grand);
    EXPECT_EQ(ecrireTout(fd, "perdu"), EBADF);  // descripteur fermé : l'errno, pas un succès
}

TEST(Fichiers, RemplacerDonneLeContenuEtLeMode)
{
    Dossier d;
    const fs::path p = d.chemin / "image.png";
    std::ofstream(p) << "ancien";
    ASSERT_EQ(remplacerFichier(p.string(), "nouveau", 0640), 0);
    EXPECT_EQ(lire(p), "nouveau");
    struct stat s {};
    ASSERT_EQ(::stat(p.c_str(), &s), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(s.st_mode & 0777, 0640u);
    EXPECT_EQ(entrees(d.chemin), 1u);  // aucun temporaire laissé
}

TEST(Fichiers, EchecsSansRienLaisser)
{
    Dossier d;
    const fs::path p = d.chemin / "plan";
    std::ofstream(p) << "ancien";
    struct Cas {
        const char* nom;
        std::string chemin;
        std::string temporaire;
        int erreur;
    };
    // This name is already taken when it is given as the temporary: creation must be exclusive, so
    // the call fails with EEXIST and does not truncate someone else's file.
    const fs::path occupe = d.chemin / "plan.nouveau";
    std::ofstream(occupe) << "reste";
    // A file cannot be renamed onto a directory, so this case fails at the last step, once the
    // temporary `t` exists and has to be removed.
    fs::create_directory(d.chemin / "sous");
    std::ofstream(d.chemin / "sous" / "f") << "f";
    const Cas cas[] = {
        {"dossier absent", (d.chemin / "absent" / "x").string(), "", ENOENT},
        {"sans nom", d.chemin.string() + "/", "", EINVAL},
        {"temporaire déjà là", p.string(), occupe.string(), EEXIST},
        {"cible qui est un dossier", (d.chemin / "sous").string(), (d.chemin / "t").string(), EISDIR},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share one directory, so a leftover from any of them would spoil the final
        // count.
        EXPECT_EQ(remplacerFichier(c.chemin, "nouveau", 0644, c.temporaire), c.erreur);
        EXPECT_EQ(lire(p), "ancien");
    }
    EXPECT_EQ(lire(occupe), "reste");  // jamais écrit à travers
    EXPECT_EQ(entrees(d.chemin), 3u);  // plan, plan.nouveau, sous : aucun temporaire
}

TEST(Fichiers, TemporaireNommeRenommeSurLaCible)
{
    Dossier d;
    const fs::path p = d.chemin / "plan";
    const fs::path t = d.chemin / "plan.nouveau";
    // The temporary sits in the same directory as the target, hence on the same file system, which
    // rename requires.
    ASSERT_EQ(remplacerFichier(p.string(), "a\tb\n", 0644, t.string()), 0);
    EXPECT_EQ(lire(p), "a\tb\n");
    EXPECT_FALSE(fs::exists(t));
}

TEST(Fichiers, PreparationQuiRenonceOuEchoue)
{
    Dossier d;
    const fs::path p = d.chemin / "carte.png";
    std::ofstream(p) << "ancien";
    struct Cas {
        const char* nom;
        int rendu;
    };
    // Giving up and failing take the same route: the callback's value is returned unchanged and
    // the target is not replaced.
    for (const Cas c : {Cas{"renonce", renoncement}, Cas{"échoue", EPERM}}) {
        SCOPED_TRACE(c.nom);
        int appels = 0;
        // This form takes a callable where the others take a mode; the counter shows that it
        // really ran, and just once.
        EXPECT_EQ(remplacerFichier(p.string(), "nouveau", [&](int) { ++appels; return c.rendu; }), c.rendu);
        EXPECT_EQ(appels, 1);
        EXPECT_EQ(lire(p), "ancien");
        EXPECT_EQ(entrees(d.chemin), 1u);
    }
}
