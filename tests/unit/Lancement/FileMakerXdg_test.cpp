// Le choix de FileMaker sur de vraies entrées de bureau, dans un arbre XDG temporaire.
#include "Lancement/FileMaker.h"
#include "Socle/Constantes.h"
#include "Plateforme/linux/ApplicationGio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {
const std::string nomEntree = std::string(Constantes::identifiantFM) + ".desktop";

// An absent version leaves the key out altogether, while an empty string writes the key with
// nothing after it. LectureDeLaVersion relies on the difference: the first reads back as "0", the
// second as "".
std::string entree(const std::optional<std::string>& version)
{
    std::string texte = "[Desktop Entry]\nType=Application\nName=FileMaker Pro\nExec=/bin/true %u\n";
    if (version) texte += "X-CFBundleShortVersionString=" + *version + "\n";
    return texte;
}

// Gives each test its own temporary tree and points the three environment variables at it, so the
// machine's real desktop entries stay out of the results. The variables belong to the whole
// process, so they are saved before being changed and put back afterwards.
class ArbreXdg : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char modele[] = "/tmp/pavoix-xdg.XXXXXX";
        ASSERT_NE(::mkdtemp(modele), nullptr);
        racine_ = modele;
        for (const char* d : {"maison", "s1", "s2", "home"}) fs::create_directories(racine_ / d / "applications");
        // The old values must be saved before the setenv calls below, or TearDown would restore
        // the temporary paths.
        sauver("XDG_DATA_HOME");
        sauver("XDG_DATA_DIRS");
        sauver("HOME");
        ::setenv("XDG_DATA_HOME", (racine_ / "maison").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", ((racine_ / "s1").string() + ":" + (racine_ / "s2").string()).c_str(), 1);
        ::setenv("HOME", (racine_ / "home").c_str(), 1);
    }

    void TearDown() override
    {
        for (const auto& [nom, valeur] : anciennes_) {
            // A variable that was absent is removed again, not set to an empty string.
            if (valeur) ::setenv(nom.c_str(), valeur->c_str(), 1);
            else ::unsetenv(nom.c_str());
        }
        fs::remove_all(racine_);
    }

    fs::path chemin(const std::string& dossier) const { return racine_ / dossier / "applications" / nomEntree; }

    std::string ecrire(const std::string& dossier, const std::string& contenu) const
    {
        // The temporary stream is closed at the end of this statement, so the content is on file
        // before the path is returned. The folder must already exist, because a failed open is not
        // reported here.
        std::ofstream(chemin(dossier), std::ios::binary) << contenu;
        return chemin(dossier).string();
    }

    void sauver(const char* nom)
    {
        const char* v = std::getenv(nom);
        // The text is copied because a later setenv may invalidate the pointer from getenv.
        anciennes_.emplace_back(nom, v ? std::optional<std::string>(v) : std::nullopt);
    }

    fs::path racine_;
    std::vector<std::pair<std::string, std::optional<std::string>>> anciennes_;
};
}  // namespace

TEST_F(ArbreXdg, ChoixDeLaCopieLaPlusRecente)
{
    struct Cas {
        std::vector<std::pair<std::string, std::optional<std::string>>> entrees;  // dossier, version
        std::optional<std::string> choisie;                                          // son dossier
    };
    // Versions compare number by number: in the first row 20.0 beats 9.0, which would win as plain
    // text. On a tie the earlier folder wins, in the order maison, s1, s2. A copy without a
    // version loses to 12.0.
    const Cas cas[] = {
        {{{"maison", "19.6.1"}, {"s1", "20.0"}, {"s2", "9.0"}}, "s1"},
        {{{"maison", "20.0"}, {"s1", "20.0"}}, "maison"},
        {{{"s1", "20.0"}, {"s2", "20.0"}}, "s1"},
        {{{"maison", std::nullopt}, {"s1", "12.0"}}, "s1"},
        {{{"maison", "9.0"}, {"s2", "19.0"}}, "s2"},
        {{{"s2", "20.0.1"}, {"maison", "20.0"}}, "s2"},  // l'ordre est celui des dossiers
        {{{"s1", "7"}}, "s1"},
        {{}, std::nullopt},
    };
    ApplicationGio fm(Constantes::identifiantFM);
    for (const auto& c : cas) {
        // Entries left by the previous row would take part in the choice; removing one that does
        // not exist is harmless.
        for (const char* d : {"maison", "s1", "s2"}) fs::remove(chemin(d));
        std::string trace;
        for (const auto& [dossier, version] : c.entrees) {
            ecrire(dossier, entree(version));
            trace += dossier + "=" + version.value_or("(aucune)") + " ";
        }
        const auto choisie = choisirFileMaker(fm);
        if (c.choisie) EXPECT_EQ(choisie, chemin(*c.choisie).string()) << trace;
        else EXPECT_EQ(choisie, std::nullopt) << trace;
    }
}

TEST_F(ArbreXdg, LectureDeLaVersion)
{
    struct Cas {
        std::string contenu;
        std::string version;
    };
    // "0" stands for a version that cannot be read, whether the key, its group or the file format
    // is at fault. A key that is present but empty stays "".
    const Cas cas[] = {
        {entree("19.6.1"), "19.6.1"},
        {entree(std::nullopt), "0"},
        {entree(""), ""},
        {entree("  20.0 "), "20.0 "},  // le fichier de clés retire les blancs de tête seulement
        {"[Desktop Entry]\nX-CFBundleShortVersionString=\xff\xfe\n", "0"},  // pas de l'UTF-8
        {"[Autre]\nX-CFBundleShortVersionString=30.0\n", "0"},
        {"pas un fichier de clés [[[\n", "0"},
        {"", "0"},
    };
    ApplicationGio fm(Constantes::identifiantFM);
    for (const auto& c : cas) {
        const std::string copie = ecrire("maison", c.contenu);
        EXPECT_EQ(fm.version(copie), c.version) << c.contenu;
    }
    // A missing file gives the same "0" as an unreadable one.
    EXPECT_EQ(fm.version((racine_ / "nulle-part.desktop").string()), "0");
    EXPECT_EQ(fm.version((racine_ / "maison").string()), "0");  // un dossier
}

TEST_F(ArbreXdg, UneCopieParFichierReel)
{
    ApplicationGio fm(Constantes::identifiantFM);
    const std::string s1 = ecrire("s1", entree("1"));
    // Le même dossier deux fois, une barre finale, un chemin relatif, un dossier vide :
    // une seule copie.
    ::setenv("XDG_DATA_DIRS",
             ((racine_ / "s1").string() + "::" + (racine_ / "s1").string() + "/:relatif/s1:" +
              (racine_ / "s2").string()).c_str(), 1);
    EXPECT_EQ(fm.copies(), std::vector<std::string>{s1});

    // Un lien vers la même entrée : la même copie.
    fs::create_symlink(chemin("s1"), chemin("s2"));
    // The path kept is the one met first, s1, and not the link in s2.
    EXPECT_EQ(fm.copies(), std::vector<std::string>{s1});

    // Un dossier qui porte le nom de l'entrée n'est pas une copie.
    fs::create_directory(chemin("maison"));
    // maison is searched before s1, so the directory is met first and must be passed over without
    // ending the search.
    EXPECT_EQ(fm.copies(), std::vector<std::string>{s1});
    fs::remove(chemin("maison"));

    // Un autre nom d'entrée n'est pas FileMaker.
    std::ofstream(racine_ / "maison" / "applications" / "autre.desktop") << entree("99");
    EXPECT_EQ(fm.copies(), std::vector<std::string>{s1});
}

TEST_F(ArbreXdg, DossiersParDefaut)
{
    ApplicationGio fm(Constantes::identifiantFM);
    // Sans XDG_DATA_HOME (ou relatif) : $HOME/.local/share.
    fs::create_directories(racine_ / "home/.local/share/applications");
    const std::string maison = (racine_ / "home/.local/share/applications" / nomEntree).string();
    std::ofstream(maison) << entree("3");
    const std::string s1 = ecrire("s1", entree("2"));
    // The cast lets the list be deduced as const char*; a bare nullptr beside string literals
    // would not compile.
    for (const char* valeur : {static_cast<const char*>(nullptr), "", "relatif"}) {
        if (valeur) ::setenv("XDG_DATA_HOME", valeur, 1);
        else ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(fm.copies(), (std::vector<std::string>{maison, s1})) << (valeur ? valeur : "(absent)");
        // Version 3 in the default folder beats version 2 in s1.
        EXPECT_EQ(choisirFileMaker(fm), maison);
    }
    // Les variables sont relues à chaque appel.
    ::setenv("XDG_DATA_HOME", (racine_ / "maison").c_str(), 1);
    // With an absolute XDG_DATA_HOME the default folder is no longer searched, and maison holds no
    // entry, so only s1 remains. The same fm object is used throughout, which shows that it keeps
    // no earlier list.
    EXPECT_EQ(fm.copies(), std::vector<std::string>{s1});
}
