/*
 * Builds small archives in a temporary folder and checks what extraireArchive writes and what it
 * refuses. Many start from arbrePublication, a complete release tree, with one entry added or
 * removed so that a single cause explains the result. Success returns no value; a refusal returns
 * a message, whose text tells the causes apart.
 */
#include "MiseAJour/moteur/Archive.h"

#include "Essais.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(Archive, ExtraitUnArbreValide)
{
    DossierTemporaire d;
    auto entrees = arbrePublication("1.1.0", "2");
    // The folder comes first and its file last, so a directory entry of its own must be accepted
    // and still serve at the end of the archive.
    entrees.insert(entrees.begin(), {EntreeArchive::dossier, "share/pavoix/pam.d/", ""});
    entrees.push_back({EntreeArchive::fichier, "share/pavoix/pam.d/pavoix", "auth required x"});
    ecrireFichier(d.chemin + "/a.tar.gz", archiveTar(entrees));
    const std::string arbre = d.chemin + "/arbre";
    ASSERT_EQ(::mkdir(arbre.c_str(), 0700), 0);
    const auto erreur = Archive::extraireArchive(d.chemin + "/a.tar.gz", arbre);
    ASSERT_FALSE(erreur) << *erreur;
    EXPECT_EQ(lireFichier(arbre + "/bin/pavoix"), "programme 2");
    EXPECT_EQ(lireFichier(arbre + "/share/pavoix/pam.d/pavoix"), "auth required x");
    struct stat s {};
    ASSERT_EQ(::stat((arbre + "/bin/pavoix").c_str(), &s), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so these must be
    // off too.
    EXPECT_EQ(s.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((arbre + "/share/pavoix/Info").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0644u);
}

TEST(Archive, Refus)
{
    // The base tree is acceptable by itself, which leaves the added entry as the only cause of
    // refusal.
    auto avec = [](std::vector<EntreeArchive> plus) {
        auto e = arbrePublication("1.1.0", "2");
        e.insert(e.end(), plus.begin(), plus.end());
        return e;
    };
    auto sans = [](const std::string& chemin) {
        auto e = arbrePublication("1.1.0", "2");
        std::erase_if(e, [&](const EntreeArchive& x) { return x.chemin == chemin; });
        return e;
    };
    struct Cas {
        const char* nom;
        std::string archive;
        const char* debutErreur;
    };
    // The climbing path begins with an allowed folder, so a prefix check alone would let it
    // through. Missing files are named in order: with only share/pavoix/Info present, the program
    // and the modules are both missing, and the message names bin/pavoix. The truncated case keeps
    // the first 300 bytes.
    const Cas cas[] = {
        {"lien", archiveTar(avec({{EntreeArchive::lien, "lib/pavoix/x.so", "/etc/passwd"}})),
         "archive refusée (entrée qui n'est ni"},
        {"remontée", archiveTar(avec({{EntreeArchive::fichier, "share/pavoix/../../../x", "x"}})),
         "archive refusée (entrée"},
        {"absolu", archiveTar(avec({{EntreeArchive::fichier, "/tmp/x", "x"}})), "archive refusée (entrée"},
        {"ailleurs", archiveTar(avec({{EntreeArchive::fichier, "etc/cron.d/x", "x"}})), "archive refusée (entrée"},
        // Ce que l'installation refuserait n'est jamais préparé.
        {"plan de l'installation", archiveTar(avec({{EntreeArchive::fichier, "lib/pavoix/installation-maj", "x"}})),
         "archive refusée (entrée « lib/pavoix/installation-maj »)"},
        {"verrou de l'installation", archiveTar(avec({{EntreeArchive::fichier, "lib/pavoix/.verrou-maj", "x"}})),
         "archive refusée (entrée « lib/pavoix/.verrou-maj »)"},
        {"double", archiveTar(avec({{EntreeArchive::fichier, "bin/pavoix", "autre"}})), "archive refusée («"},
        {"sans programme", archiveTar({{EntreeArchive::fichier, "share/pavoix/Info", "[Info]\n"}}),
         "archive incomplète (bin/pavoix"},
        {"sans informations", archiveTar({{EntreeArchive::fichier, "bin/pavoix", "p"}}),
         "archive incomplète (share/pavoix/Info"},
        {"sans module de la carte", archiveTar(sans("lib/pavoix/libpavoix-carte.so")),
         "archive incomplète (lib/pavoix/libpavoix-carte.so manque)"},
        {"sans module de l'aperçu", archiveTar(sans("lib/pavoix/libpavoix-apercu.so")),
         "archive incomplète (lib/pavoix/libpavoix-apercu.so manque)"},
        {"sans module de mise à jour", archiveTar(sans("lib/pavoix/libpavoix-maj.so")),
         "archive incomplète (lib/pavoix/libpavoix-maj.so manque)"},
        {"pas une archive", std::string(1000, 'x'), "archive illisible"},
        {"tronquée", archiveTar(avec({{EntreeArchive::fichier, "share/pavoix/gros", std::string(200000, 'z')}}))
                         .substr(0, 300),
         "archive illisible"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        ecrireFichier(d.chemin + "/a.tar.gz", c.archive);
        const auto erreur = Archive::extraireArchive(d.chemin + "/a.tar.gz", d.chemin);
        ASSERT_TRUE(erreur.has_value());
        // Searching backwards from position 0 can match only at the start, so this compares a
        // prefix.
        EXPECT_EQ(erreur->rfind(c.debutErreur, 0), 0u) << *erreur;
    }
}

TEST(Archive, NomRefuseRapporteSurUneLigne)
{
    DossierTemporaire d;
    // Copied as is, the line break would put OK prete on a line of its own, which is how a
    // successful reply of the update verb begins. A question mark replaces it.
    ecrireFichier(d.chemin + "/a.tar.gz", archiveTar({{EntreeArchive::fichier, "share/pavoix/a\nOK prete", "x"}}));
    const auto erreur = Archive::extraireArchive(d.chemin + "/a.tar.gz", d.chemin);
    ASSERT_TRUE(erreur.has_value());
    EXPECT_EQ(*erreur, "archive refusée (entrée « share/pavoix/a?OK prete »)");
}

}  // namespace
