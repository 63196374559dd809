/*
 * Exercises an update that replaces the files of an installed prefix from a prepared tree, so that
 * an interruption can be finished later. preparer places temporaries beside their targets and
 * fills the plan, engager records that plan on disk, and the renames follow; installer does the
 * whole sequence. reprendre, called at startup, finishes a recorded plan. The tests stop between
 * these steps, spoil the tree or the prefix, or run two processes together, then look at the files
 * left. An empty error result means success.
 */
#include "Plateforme/linux/InstallationMaj.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string ancienneInfo = "[Info]\nCFBundleVersion=1\n";
const std::string nouvelleInfo = "[Info]\nCFBundleVersion=2\n";

// Creates the parent folders and overwrites the content. The rights are set afterwards because a
// file created by a stream gets its mode from the umask.
void ecrire(const std::string& chemin, const std::string& contenu, fs::perms droits = fs::perms(0644))
{
    fs::create_directories(fs::path(chemin).parent_path());
    std::ofstream(chemin, std::ios::binary) << contenu;
    fs::permissions(chemin, droits);
}

// A missing file reads as an empty string, so comparing with a non-empty text also proves that the
// file exists.
std::string lire(const std::string& chemin)
{
    std::ifstream entree(chemin, std::ios::binary);
    std::stringstream tout;
    tout << entree.rdbuf();
    return tout.str();
}

// Gives each test a prefix at version 1 and a prepared tree at version 2, under a temporary root
// of its own. Some tests call TearDown and SetUp themselves to start again with new paths.
struct Installation : testing::Test {
    std::string racine;
    InstallationMaj::Cibles cibles;
    std::string arbre;

    void SetUp() override
    {
        std::string modele = fs::temp_directory_path().string() + "/pavoix-installation-XXXXXX";
        ASSERT_TRUE(g_mkdtemp(modele.data()));
        racine = modele;
        cibles = {racine + "/prefixe/bin/pavoix", racine + "/prefixe/lib/pavoix", racine + "/prefixe/share/pavoix"};
        ecrire(cibles.executable, "ancien programme", fs::perms(0755));
        ecrire(cibles.modules + "/libpavoix-maj.so", "ancien module", fs::perms(0755));
        ecrire(cibles.ressources + "/Info", ancienneInfo);
        // Absent from the tree: an update must leave such a file in place rather than empty the
        // folder.
        ecrire(cibles.ressources + "/Logo.png", "logo inchangé");

        arbre = racine + "/arbre";
        ecrire(arbre + "/bin/pavoix", "nouveau programme", fs::perms(0755));
        ecrire(arbre + "/lib/pavoix/libpavoix-maj.so", "nouveau module", fs::perms(0755));
        // Absent from the old prefix, so its presence there shows that an update has begun to take
        // effect.
        ecrire(arbre + "/lib/pavoix/libpavoix-carte.so", "nouvelle carte", fs::perms(0755));
        ecrire(arbre + "/share/pavoix/Info", nouvelleInfo);
        // Sits in a subfolder the prefix does not have, which the installation must create.
        ecrire(arbre + "/share/pavoix/pam.d/pavoix", "nouveau pam");
    }

    void TearDown() override
    {
        std::error_code e;
        // One test removes the write right from this folder, and remove_all could not empty it in
        // that state. The error_code overloads keep cleanup from throwing when a path does not
        // exist.
        fs::permissions(cibles.modules, fs::perms::owner_all, e);
        fs::remove_all(racine, e);
    }

    bool toutNouveau() const
    {
        return lire(cibles.executable) == "nouveau programme"
               && lire(cibles.modules + "/libpavoix-maj.so") == "nouveau module"
               && lire(cibles.modules + "/libpavoix-carte.so") == "nouvelle carte"
               && lire(cibles.ressources + "/Info") == nouvelleInfo
               && lire(cibles.ressources + "/pam.d/pavoix") == "nouveau pam"
               && lire(cibles.ressources + "/Logo.png") == "logo inchangé";
    }

    // The added module must be missing as well: old contents alone would not reveal a file that
    // was put in too early.
    bool toutAncien() const
    {
        return lire(cibles.executable) == "ancien programme"
               && lire(cibles.modules + "/libpavoix-maj.so") == "ancien module"
               && !fs::exists(cibles.modules + "/libpavoix-carte.so")
               && lire(cibles.ressources + "/Info") == ancienneInfo;
    }

    // Ni temporaire ni plan laissés dans le préfixe.
    std::vector<std::string> restes() const
    {
        std::vector<std::string> trouves;
        for (const auto& e : fs::recursive_directory_iterator(racine + "/prefixe")) {
            const auto nom = e.path().filename().string();
            // The plan is matched by the start of its name, so a variant with a suffix is reported
            // too. A file called .verrou-maj matches neither test and does not count as a
            // leftover.
            if (nom.find(".maj-nouveau") != std::string::npos || nom.rfind(InstallationMaj::nomPlan, 0) == 0)
                trouves.push_back(e.path().string());
        }
        return trouves;
    }
};

TEST_F(Installation, RemplaceToutEtNeLaisseRien)
{
    const auto erreur = InstallationMaj::installer(arbre, cibles);
    ASSERT_FALSE(erreur) << *erreur;
    EXPECT_TRUE(toutNouveau());
    EXPECT_TRUE(restes().empty());
    struct stat s {};
    ASSERT_EQ(::stat(cibles.executable.c_str(), &s), 0);
    // The mask removes the file type bits and keeps the rights, which must be those of the file in
    // the tree.
    EXPECT_EQ(s.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((cibles.ressources + "/Info").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0644u);
}

TEST_F(Installation, InterrompueApresLePlanAcheveeAuDemarrageSuivant)
{
    InstallationMaj::Plan plan;
    ASSERT_FALSE(InstallationMaj::preparer(arbre, cibles, plan));
    ASSERT_FALSE(InstallationMaj::engager(plan, cibles));
    // Le processus meurt après deux renommages : mélange sur le disque…
    for (size_t i = 0; i < 2; ++i) ASSERT_EQ(::rename(plan[i].first.c_str(), plan[i].second.c_str()), 0);
    EXPECT_FALSE(toutNouveau());
    EXPECT_FALSE(toutAncien());
    // … que le démarrage suivant achève avant tout usage.
    testing::internal::CaptureStderr();
    // The temporaries of the two renames already done no longer exist, so a missing source must
    // count as finished and not as a failure.
    EXPECT_TRUE(InstallationMaj::reprendre(cibles.modules));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("installation interrompue achevée"), std::string::npos);
    EXPECT_TRUE(toutNouveau());
    EXPECT_TRUE(restes().empty());
    EXPECT_FALSE(InstallationMaj::reprendre(cibles.modules));  // plus rien à faire
}

TEST_F(Installation, InterrompueAvantLePlanLaisseLAncien)
{
    InstallationMaj::Plan plan;
    ASSERT_FALSE(InstallationMaj::preparer(arbre, cibles, plan));
    // Without a recorded plan nothing is resumed: the temporaries exist, but no target has been
    // touched. Leftovers are not checked yet, because those temporaries are still there.
    EXPECT_FALSE(InstallationMaj::reprendre(cibles.modules));
    EXPECT_TRUE(toutAncien());
    // Une installation suivante repart des mêmes temporaires sans s'y heurter.
    ASSERT_FALSE(InstallationMaj::installer(arbre, cibles));
    EXPECT_TRUE(toutNouveau());
    EXPECT_TRUE(restes().empty());
}

TEST_F(Installation, DossierImpossibleAModifierRienNeChange)
{
    // Un fichier à la place d'un dossier : vrai même pour root, qui passe outre les droits.
    cibles.ressources = racine + "/prefixe/share/pavoix/Logo.png/sous";
    const auto erreur = InstallationMaj::installer(arbre, cibles);
    ASSERT_TRUE(erreur);
    EXPECT_NE(erreur->find("Not a directory"), std::string::npos) << *erreur;
    // Put back before the checks, since toutAncien reads the resources through this path.
    cibles.ressources = racine + "/prefixe/share/pavoix";
    EXPECT_TRUE(toutAncien());
    EXPECT_TRUE(restes().empty());
}

TEST_F(Installation, DossierSansDroitDEcriture)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root passe outre les droits";
    // Creating or renaming an entry needs the write right on the folder, not on the file, so 0555
    // is enough to block the module.
    fs::permissions(cibles.modules, fs::perms(0555));
    const auto erreur = InstallationMaj::installer(arbre, cibles);
    ASSERT_TRUE(erreur);
    EXPECT_EQ(*erreur, cibles.modules + " n'est pas modifiable (Permission denied)");
    fs::permissions(cibles.modules, fs::perms::owner_all);
    EXPECT_TRUE(toutAncien());
    EXPECT_TRUE(restes().empty());
}

TEST_F(Installation, ArbreInattenduRefuse)
{
    struct Cas {
        const char* nom;
        // Run after SetUp, as it alters the tree. The lambdas capture the fixture by reference and
        // so see the path of the new tree.
        std::function<void()> preparer;
        const char* debutErreur;
    };
    // Accepted paths are the program itself and files under lib/pavoix and share/pavoix. Links are
    // refused even there, and so are the names the installer keeps for itself: a tree carrying its
    // own plan could otherwise have it replayed at startup. The literal with the control character
    // is split because "b" is a hex digit.
    const Cas cas[] = {
        {"fichier ailleurs", [&] { ecrire(arbre + "/etc/cron.d/x", "x"); }, "arbre préparé inattendu (etc/cron.d/x)"},
        {"autre programme", [&] { ecrire(arbre + "/bin/sh", "x"); }, "arbre préparé inattendu (bin/sh)"},
        {"lien", [&] { fs::create_symlink("/etc/passwd", arbre + "/share/pavoix/lien"); },
         "arbre préparé inattendu (share/pavoix/lien)"},
        {"plan", [&] { ecrire(arbre + "/lib/pavoix/installation-maj", "x"); },
         "arbre préparé inattendu (lib/pavoix/installation-maj)"},
        {"verrou", [&] { ecrire(arbre + "/lib/pavoix/.verrou-maj", "x"); },
         "arbre préparé inattendu (lib/pavoix/.verrou-maj)"},
        // La règle de l'extraction : un nom qu'elle refuse ne s'installe pas non plus.
        {"caractère de contrôle", [&] { ecrire(arbre + "/share/pavoix/a\x1b" "b", "x"); },
         "arbre préparé inattendu (share/pavoix/a"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TearDown();  // un préfixe et un arbre neufs pour chaque cas
        SetUp();
        c.preparer();
        const auto erreur = InstallationMaj::installer(arbre, cibles);
        ASSERT_TRUE(erreur);
        // rfind from position 0 tests the beginning only, which leaves open how the message goes
        // on after the control character.
        EXPECT_EQ(erreur->rfind(c.debutErreur, 0), 0u) << *erreur;
        EXPECT_TRUE(toutAncien());
        EXPECT_TRUE(restes().empty());
    }
}

TEST_F(Installation, VersionPasPlusRecenteJamaisInstallee)
{
    // La version sur le disque est relue au moment d'installer, pas à la préparation.
    struct Cas {
        std::string installee;
        std::string preparee;
        const char* erreur;  // nullptr : installée
    };
    // Versions compare as numbers: 10 is newer than 9, although it sorts before it as text, and
    // 1.9 is older than 2. An equal version is refused too. A tree without CFBundleVersion is
    // refused, whereas a prefix without a readable version accepts the update.
    const Cas cas[] = {
        {"[Info]\nCFBundleVersion=3\n", nouvelleInfo, "déjà en version 3"},
        {"[Info]\nCFBundleVersion=2\n", nouvelleInfo, "déjà en version 2"},
        {"[Info]\nCFBundleVersion=10\n", "[Info]\nCFBundleVersion=9\n", "déjà en version 10"},
        {nouvelleInfo, "[Info]\nCFBundleShortVersionString=9\n", "version de l'arbre préparé inconnue"},
        {"[Info]\nCFBundleVersion=1.9\n", nouvelleInfo, nullptr},
        {"illisible", nouvelleInfo, nullptr},  // rien à comparer : le préfixe n'a pas de version
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.installee + " / " + c.preparee);
        TearDown();
        SetUp();
        // Both files replace those of SetUp before installing, so the comparison uses the versions
        // of this case.
        ecrire(cibles.ressources + "/Info", c.installee);
        ecrire(arbre + "/share/pavoix/Info", c.preparee);
        const auto erreur = InstallationMaj::installer(arbre, cibles);
        if (c.erreur) {
            ASSERT_TRUE(erreur);
            EXPECT_EQ(*erreur, c.erreur);
            EXPECT_EQ(lire(cibles.executable), "ancien programme");
            EXPECT_EQ(lire(cibles.ressources + "/Info"), c.installee);
        } else {
            ASSERT_FALSE(erreur) << *erreur;
            EXPECT_EQ(lire(cibles.executable), "nouveau programme");
        }
        EXPECT_TRUE(restes().empty());
    }
}

TEST_F(Installation, DossierALaPlaceDUnFichierRefuseAvantLePlan)
{
    fs::remove(cibles.modules + "/libpavoix-maj.so");
    // A file cannot be renamed over a folder. Finding this before the plan is recorded means that
    // no other target has been replaced yet.
    fs::create_directories(cibles.modules + "/libpavoix-maj.so/plein");
    const auto erreur = InstallationMaj::installer(arbre, cibles);
    ASSERT_TRUE(erreur);
    EXPECT_EQ(*erreur, cibles.modules + "/libpavoix-maj.so est un dossier");
    // toutAncien would fail here because the test itself removed the old module, so the other
    // files are checked one by one.
    EXPECT_EQ(lire(cibles.executable), "ancien programme");
    EXPECT_EQ(lire(cibles.ressources + "/Info"), ancienneInfo);
    EXPECT_TRUE(restes().empty());
}

TEST_F(Installation, RepriseImpossibleAbandonneeUneFois)
{
    InstallationMaj::Plan plan;
    ASSERT_FALSE(InstallationMaj::preparer(arbre, cibles, plan));
    ASSERT_FALSE(InstallationMaj::engager(plan, cibles));
    // Après le plan, un dossier prend la place d'une cible : son renommage ne passera jamais.
    fs::remove(cibles.ressources + "/Info");
    // Stands where the new Info should go, after the plan has been recorded, so the obstacle is
    // met only while resuming.
    fs::create_directories(cibles.ressources + "/Info/plein");
    testing::internal::CaptureStderr();
    // Returns true although one rename failed: the result says that a plan was found and dealt
    // with, not that every file is in place.
    EXPECT_TRUE(InstallationMaj::reprendre(cibles.modules));
    const std::string journal = testing::internal::GetCapturedStderr();
    EXPECT_NE(journal.find("mise à jour : installation interrompue abandonnée (" + cibles.ressources + "/Info : "),
              std::string::npos)
        << journal;
    EXPECT_TRUE(restes().empty()) << "ni plan ni temporaire laissés";
    EXPECT_EQ(lire(cibles.executable), "nouveau programme");  // les autres renommages sont faits
    // Le démarrage suivant n'a plus rien à retenter.
    testing::internal::CaptureStderr();
    // The abandoned plan was deleted, so this start finds nothing and writes nothing to the log.
    EXPECT_FALSE(InstallationMaj::reprendre(cibles.modules));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Installation, PlanLaisseAcheveAvantUneNouvelleInstallation)
{
    // Un plan laissé par un processus tué, qui installe un fichier que l'arbre suivant n'a pas.
    InstallationMaj::Plan plan;
    ecrire(arbre + "/share/pavoix/seulement-avant", "ajout");
    ASSERT_FALSE(InstallationMaj::preparer(arbre, cibles, plan));
    ASSERT_FALSE(InstallationMaj::engager(plan, cibles));
    fs::remove(arbre + "/share/pavoix/seulement-avant");
    // Finishing the old plan brings the prefix to version 2, so the new tree must be at 3 or it
    // would be refused as not newer.
    ecrire(arbre + "/share/pavoix/Info", "[Info]\nCFBundleVersion=3\n");
    testing::internal::CaptureStderr();
    const auto erreur = InstallationMaj::installer(arbre, cibles);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("installation interrompue achevée"), std::string::npos);
    ASSERT_FALSE(erreur) << *erreur;
    // The second tree no longer holds this file, so only the completion of the earlier plan can
    // have installed it.
    EXPECT_EQ(lire(cibles.ressources + "/seulement-avant"), "ajout");
    EXPECT_EQ(lire(cibles.ressources + "/Info"), "[Info]\nCFBundleVersion=3\n");
    EXPECT_TRUE(restes().empty());
}

TEST_F(Installation, DeuxInstallationsEnMemeTempsFinissentSurUnArbreEntier)
{
    // Deux processus, chacun avec son arbre préparé (versions 2 et 3, fichiers assez gros pour
    // que leurs copies se chevauchent), lâchés ensemble. Quel que soit l'ordre, le préfixe finit
    // entièrement en version 3 : la 2 passe d'abord puis la 3, ou la 3 d'abord et la 2 refusée.
    const std::string gros(1 << 18, 'x');
    const std::string arbre3 = racine + "/arbre3";
    // Every file names its version at the start, so a mixture of the two trees shows up whichever
    // file it touches. The filler makes each of the large ones a little over 256 KiB.
    auto remplir = [&](const std::string& a, const std::string& v) {
        ecrire(a + "/bin/pavoix", "programme " + v + gros, fs::perms(0755));
        ecrire(a + "/lib/pavoix/libpavoix-maj.so", "module " + v + gros, fs::perms(0755));
        ecrire(a + "/lib/pavoix/libpavoix-carte.so", "carte " + v + gros, fs::perms(0755));
        for (int i = 0; i < 8; ++i) ecrire(a + "/share/pavoix/r" + std::to_string(i), "ressource " + v + gros);
        ecrire(a + "/share/pavoix/Info", "[Info]\nCFBundleVersion=" + v + "\n");
    };
    for (int tour = 0; tour < 10; ++tour) {
        SCOPED_TRACE(tour);
        TearDown();
        SetUp();
        remplir(arbre, "2");
        remplir(arbre3, "3");
        // Serves as a starting gate: nothing is ever written to it, and a reader wakes up when the
        // last write end is closed.
        int barriere[2];
        ASSERT_EQ(::pipe(barriere), 0);
        pid_t enfants[2];
        // Odd rounds start the version 2 process first and even rounds the version 3 one, so both
        // launch orders are tried.
        const std::string arbres[2] = {tour % 2 ? arbre : arbre3, tour % 2 ? arbre3 : arbre};
        for (int i = 0; i < 2; ++i) {
            enfants[i] = ::fork();
            ASSERT_GE(enfants[i], 0);
            // The child first closes its own copy of the write end, otherwise it would wait for
            // itself. It ignores the result of installer, as a refusal is normal for version 2,
            // and leaves by _exit so that it never runs the rest of the test.
            if (enfants[i] == 0) {
                ::close(barriere[1]);
                char c;
                // Repeats only when a signal interrupts the read; the end of file returns 0 and
                // opens the gate.
                while (::read(barriere[0], &c, 1) < 0 && errno == EINTR) {}
                (void)InstallationMaj::installer(arbres[i], cibles);
                ::_exit(0);
            }
        }
        ::close(barriere[0]);
        ::close(barriere[1]);  // lâche les deux en même temps
        for (const pid_t enfant : enfants) {
            int statut = 0;
            ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
            // Detects a crash or an abnormal exit only; the outcome of the update is judged from
            // the files below.
            EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
        }
        // Comparés sans tout afficher : seul le début dit de quelle version est le fichier.
        auto version3 = [&](const std::string& chemin, const std::string& debut) {
            const std::string contenu = lire(chemin);
            EXPECT_TRUE(contenu == debut + " 3" + gros) << chemin << " : " << contenu.substr(0, 12);
        };
        version3(cibles.executable, "programme");
        version3(cibles.modules + "/libpavoix-maj.so", "module");
        version3(cibles.modules + "/libpavoix-carte.so", "carte");
        for (int i = 0; i < 8; ++i) version3(cibles.ressources + "/r" + std::to_string(i), "ressource");
        EXPECT_EQ(lire(cibles.ressources + "/Info"), "[Info]\nCFBundleVersion=3\n");
        EXPECT_TRUE(restes().empty());
        // Stops at the first failing round, since the expectations do not end the loop by
        // themselves.
        if (HasFailure()) break;
    }
}

TEST_F(Installation, PlanEtrangerIgnore)
{
    // Seuls les temporaires posés à côté de leur cible sont renommés.
    ecrire(racine + "/victime", "intacte");
    ecrire(racine + "/source", "intruse");
    // One plan line holds the source, a tab and the target. This source is not a temporary beside
    // its target, so the pair must be skipped; renaming it would replace the content of victime.
    ecrire(cibles.modules + "/" + InstallationMaj::nomPlan, racine + "/source\t" + racine + "/victime\n");
    testing::internal::CaptureStderr();
    // True again means that a plan was there. It is deleted even though no rename was accepted, so
    // the next start does not read it again.
    EXPECT_TRUE(InstallationMaj::reprendre(cibles.modules));
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(lire(racine + "/victime"), "intacte");
    EXPECT_FALSE(fs::exists(cibles.modules + "/" + InstallationMaj::nomPlan));
}

}  // namespace
