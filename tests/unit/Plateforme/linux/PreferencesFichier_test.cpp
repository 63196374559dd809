#include "Plateforme/linux/PreferencesFichier.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <fstream>
#include <thread>
#include <vector>
#include <sstream>

namespace {
struct Dossier {
    std::string chemin;
    Dossier()
    {
        gchar* d = g_dir_make_tmp("pavoix-prefs-XXXXXX", nullptr);
        chemin = d;
        g_free(d);
    }
    ~Dossier()
    {
        GDir* dir = g_dir_open(chemin.c_str(), 0, nullptr);
        if (dir) {
            while (const gchar* nom = g_dir_read_name(dir)) g_remove((chemin + "/" + nom).c_str());
            g_dir_close(dir);
        }
        g_rmdir(chemin.c_str());
    }
};

std::string lire(const std::string& chemin)
{
    std::ifstream f(chemin);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
}  // namespace

TEST(PreferencesFichier, AbsentPuisEcritEtRelu)
{
    Dossier d;
    PreferencesFichier p(d.chemin + "/preferences.ini");
    EXPECT_EQ(p.texte("prenom"), std::nullopt);
    EXPECT_TRUE(p.ecrire("prenom", "Léa"));
    EXPECT_EQ(p.texte("prenom"), "Léa");
    EXPECT_EQ(PreferencesFichier(d.chemin + "/preferences.ini").texte("prenom"), "Léa");
}

TEST(PreferencesFichier, GardeLesAutresClesEtLesCommentaires)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    std::ofstream(chemin) << "# réglé par l'administrateur\n[preferences]\nvoile=0.5\nprelancement=false\n";
    PreferencesFichier p(chemin);
    EXPECT_TRUE(p.ecrire("prenom", "Max"));
    EXPECT_EQ(p.texte("voile"), "0.5");
    EXPECT_EQ(p.texte("prelancement"), "false");
    EXPECT_NE(lire(chemin).find("# réglé par l'administrateur"), std::string::npos);
}

TEST(PreferencesFichier, FichierIlisibleJamaisEcrase)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    const std::string casse = "ceci n'est pas un fichier de clés\n[[[\n";
    std::ofstream(chemin) << casse;
    PreferencesFichier p(chemin);
    EXPECT_EQ(p.texte("voile"), std::nullopt);
    EXPECT_FALSE(p.ecrire("prenom", "Léa"));
    EXPECT_EQ(lire(chemin), casse);
}

TEST(PreferencesFichier, ValeursAvecCaracteresSpeciaux)
{
    Dossier d;
    PreferencesFichier p(d.chemin + "/preferences.ini");
    const std::string valeur = "Anne-Marie ; \\ #1 \n suite";
    EXPECT_TRUE(p.ecrire("prenom", valeur));
    EXPECT_EQ(p.texte("prenom"), valeur);
}

TEST(PreferencesFichier, GardeLesTraductions)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    std::ofstream(chemin) << "[preferences]\nvoile=0.5\nmessage=Bonjour\nmessage[en]=Hello\n";
    PreferencesFichier p(chemin);
    EXPECT_TRUE(p.ecrire("prenom", "Léa"));
    EXPECT_NE(lire(chemin).find("message[en]=Hello"), std::string::npos);
}

TEST(PreferencesFichier, ValeurMalEchappeeLueTelleQuelle)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    std::ofstream(chemin) << "[preferences]\nvoile=abc\\q\n";
    EXPECT_EQ(PreferencesFichier(chemin).texte("voile"), "abc\\q");
}

TEST(PreferencesFichier, EcrivainsSimultanesSansPerte)
{
    // Chaque écrivain relit, change sa clé et réécrit : sans le verrou, des clés se perdent.
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    constexpr int ecrivains = 6, ecritures = 25;
    std::vector<std::thread> fils;
    for (int e = 0; e < ecrivains; ++e) {
        fils.emplace_back([&, e] {
            PreferencesFichier p(chemin);
            for (int i = 0; i < ecritures; ++i)
                EXPECT_TRUE(p.ecrire("cle" + std::to_string(e) + "_" + std::to_string(i), "v"));
        });
    }
    for (auto& f : fils) f.join();
    PreferencesFichier p(chemin);
    int trouvees = 0;
    for (int e = 0; e < ecrivains; ++e)
        for (int i = 0; i < ecritures; ++i)
            trouvees += p.texte("cle" + std::to_string(e) + "_" + std::to_string(i)).has_value();
    EXPECT_EQ(trouvees, ecrivains * ecritures);
}
