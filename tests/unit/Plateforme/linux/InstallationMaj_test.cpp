#include "Plateforme/linux/InstallationMaj.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void ecrire(const std::string& chemin, const std::string& contenu, fs::perms droits = fs::perms(0644))
{
    fs::create_directories(fs::path(chemin).parent_path());
    std::ofstream(chemin, std::ios::binary) << contenu;
    fs::permissions(chemin, droits);
}

std::string lire(const std::string& chemin)
{
    std::ifstream entree(chemin, std::ios::binary);
    std::stringstream tout;
    tout << entree.rdbuf();
    return tout.str();
}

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
        ecrire(cibles.ressources + "/Info", "ancienne info");
        ecrire(cibles.ressources + "/Logo.png", "logo inchangé");

        arbre = racine + "/arbre";
        ecrire(arbre + "/bin/pavoix", "nouveau programme", fs::perms(0755));
        ecrire(arbre + "/lib/pavoix/libpavoix-maj.so", "nouveau module", fs::perms(0755));
        ecrire(arbre + "/lib/pavoix/libpavoix-carte.so", "nouvelle carte", fs::perms(0755));
        ecrire(arbre + "/share/pavoix/Info", "nouvelle info");
        ecrire(arbre + "/share/pavoix/pam.d/pavoix", "nouveau pam");
    }

    void TearDown() override
    {
        std::error_code e;
        fs::permissions(cibles.modules, fs::perms::owner_all, e);
        fs::remove_all(racine, e);
    }

    bool toutNouveau() const
    {
        return lire(cibles.executable) == "nouveau programme"
               && lire(cibles.modules + "/libpavoix-maj.so") == "nouveau module"
               && lire(cibles.modules + "/libpavoix-carte.so") == "nouvelle carte"
               && lire(cibles.ressources + "/Info") == "nouvelle info"
               && lire(cibles.ressources + "/pam.d/pavoix") == "nouveau pam"
               && lire(cibles.ressources + "/Logo.png") == "logo inchangé";
    }

    bool toutAncien() const
    {
        return lire(cibles.executable) == "ancien programme"
               && lire(cibles.modules + "/libpavoix-maj.so") == "ancien module"
               && !fs::exists(cibles.modules + "/libpavoix-carte.so")
               && lire(cibles.ressources + "/Info") == "ancienne info";
    }

    // Ni temporaire ni plan laissés dans le préfixe.
    std::vector<std::string> restes() const
    {
        std::vector<std::string> trouves;
        for (const auto& e : fs::recursive_directory_iterator(racine + "/prefixe")) {
            const auto nom = e.path().filename().string();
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
    cibles.ressources = racine + "/prefixe/share/pavoix";
    EXPECT_TRUE(toutAncien());
    EXPECT_TRUE(restes().empty());
}

TEST_F(Installation, DossierSansDroitDEcriture)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root passe outre les droits";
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
        std::function<void()> preparer;
        const char* debutErreur;
    };
    const Cas cas[] = {
        {"fichier ailleurs", [&] { ecrire(arbre + "/etc/cron.d/x", "x"); }, "arbre préparé inattendu (etc/cron.d/x)"},
        {"autre programme", [&] { ecrire(arbre + "/bin/sh", "x"); }, "arbre préparé inattendu (bin/sh)"},
        {"lien", [&] { fs::create_symlink("/etc/passwd", arbre + "/share/pavoix/lien"); },
         "arbre préparé inattendu (share/pavoix/lien)"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TearDown();  // un préfixe et un arbre neufs pour chaque cas
        SetUp();
        c.preparer();
        const auto erreur = InstallationMaj::installer(arbre, cibles);
        ASSERT_TRUE(erreur);
        EXPECT_EQ(erreur->rfind(c.debutErreur, 0), 0u) << *erreur;
        EXPECT_TRUE(toutAncien());
        EXPECT_TRUE(restes().empty());
    }
}

TEST_F(Installation, PlanEtrangerIgnore)
{
    // Seuls les temporaires posés à côté de leur cible sont renommés.
    ecrire(racine + "/victime", "intacte");
    ecrire(racine + "/source", "intruse");
    ecrire(cibles.modules + "/" + InstallationMaj::nomPlan, racine + "/source\t" + racine + "/victime\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(InstallationMaj::reprendre(cibles.modules));
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(lire(racine + "/victime"), "intacte");
    EXPECT_FALSE(fs::exists(cibles.modules + "/" + InstallationMaj::nomPlan));
}

}  // namespace
