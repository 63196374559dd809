/*
 * Reads the package information file from disk and checks the difference between no dictionary and
 * an empty one. Each case writes its content to the same path in a temporary folder, then builds a
 * fresh reader on it.
 */
#include "Plateforme/linux/InfoPaquetFichier.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>

TEST(InfoPaquetFichier, Lecture)
{
    std::string dossier = std::filesystem::temp_directory_path().string() + "/pavoix-info-XXXXXX";
    // g_mkdtemp replaces the XXXXXX in place, so the path of the file may be built only after this
    // call.
    ASSERT_TRUE(g_mkdtemp(dossier.data()));
    const std::string chemin = dossier + "/Info";
    struct Cas {
        const char* contenu;  // nullptr : fichier absent
        bool dictionnaire;
        InfoPaquet::Dictionnaire attendu;
    };
    // A missing or unparsable file gives no dictionary. A file that parses but lacks the [Info]
    // group gives an empty one, and a value that is not valid UTF-8 is left out without losing its
    // neighbours.
    const Cas cas[] = {
        {nullptr, false, {}},
        {"pas [un fichier de clés\n", false, {}},
        {"[Autre]\nCFBundleVersion=3\n", true, {}},
        {"# commentaire\n[Info]\nCFBundleShortVersionString=1.2.3\nCFBundleVersion=45\nAdresseFlux=https://a.fr/f.xml\n",
         true,
         {{"CFBundleShortVersionString", "1.2.3"}, {"CFBundleVersion", "45"}, {"AdresseFlux", "https://a.fr/f.xml"}}},
        {"[Info]\nCFBundleShortVersionString=\xff\xfe\nCFBundleVersion=2\n", true, {{"CFBundleVersion", "2"}}},
    };
    for (const auto& c : cas) {
        std::filesystem::remove(chemin);
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the reader opens it.
        if (c.contenu) std::ofstream(chemin) << c.contenu;
        const InfoPaquetFichier info(chemin);
        const auto d = info.dictionnaire();
        ASSERT_EQ(d.has_value(), c.dictionnaire) << (c.contenu ? c.contenu : "absent");
        if (d) {
            EXPECT_EQ(*d, c.attendu);
        }
    }
    const InfoPaquetFichier sansChemin(std::nullopt);
    EXPECT_FALSE(sansChemin.dictionnaire().has_value());
    std::filesystem::remove_all(dossier);
}
