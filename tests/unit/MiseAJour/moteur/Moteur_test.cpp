/*
 * Runs the update engine from end to end on file addresses, without a network. Each scenario
 * publishes an archive and a feed in a temporary directory, runs one check, and compares the
 * ordered list of callbacks, written as text, with the expected one. Other tests cover the
 * cleaning of old preparation directories and the validation of the request a caller passes in.
 */
#include "MiseAJour/moteur/Moteur.h"

#include "Essais.h"
#include "Plateforme/ModuleMaj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

struct Essai {
    DossierTemporaire d;
    PaireCles cles;
    std::vector<std::string> evenements;
    std::string pret;
    size_t preparationsAuRapport = 0;  // dossiers de préparation encore là quand l'échec est rapporté

    // The fixture doesn't create this directory, so a run also has to cope with its absence.
    std::string cache() const { return d.chemin + "/cache/maj"; }

    // The running version is fixed at "1": publishing "1" or "0.9" offers nothing, publishing "2"
    // offers an update.
    Moteur::Demande demande() const { return {"file://" + d.chemin + "/flux.xml", cles.publique, "1", cache()}; }

    // Publie une archive sous `nom` et le flux qui l'annonce.
    void publier(const std::string& archive, const std::string& affichee, const std::string& version,
                 std::optional<size_t> longueur = std::nullopt, std::optional<std::string> signature = std::nullopt,
                 const std::string& nom = "pavoix.tar.gz")
    {
        // The archive sits beside flux.xml because the feed names it by a relative address.
        ecrireFichier(d.chemin + "/" + nom, archive);
        // By default the length and signature describe the archive truthfully. Passing either one
        // makes the feed lie on that point only, which ties a failure to a single cause.
        ecrireFichier(d.chemin + "/flux.xml",
                      "<flux><publication version=\"" + version + "\" affichee=\"" + affichee + "\" adresse=\"" + nom
                          + "\" longueur=\"" + std::to_string(longueur.value_or(archive.size())) + "\" signature=\""
                          + base64(signature.value_or(cles.signer(archive))) + "\"/></flux>");
    }

    void verifier()
    {
        // Each callback appends a line to evenements, so their order is checked as well as their
        // content. The callbacks capture this, and the tests read the results as soon as the call
        // returns.
        Moteur::Rappels r;
        r.noter = [](const std::string&) {};
        r.trouvee = [this](const Flux::Publication& p) { evenements.push_back("trouvee " + p.affichee + " (" + p.version + ")"); };
        r.aucune = [this](long code, const std::string& t) { evenements.push_back("aucune " + std::to_string(code) + " " + t); };
        r.prete = [this](const Flux::Publication& p, const std::string& dossier) {
            evenements.push_back("prete " + p.affichee + " (" + p.version + ")");
            pret = dossier;
        };
        r.echecTelechargement = [this](const Flux::Publication&, long code, const std::string& t) {
            evenements.push_back("echec " + std::to_string(code) + " " + t);
        };
        r.abandon = [this](long code, const std::string& t) {
            evenements.push_back("abandon " + std::to_string(code) + " " + t);
            // Counts the directories at the moment of the report, since a later count couldn't
            // tell whether cleaning came before or after it. The maximum keeps the worst value if
            // several reports arrive.
            preparationsAuRapport = std::max(preparationsAuRapport, preparations());
        };
        Moteur::verifier(demande(), r);
    }

    size_t preparations() const
    {
        size_t n = 0;
        std::error_code e;
        // With the error_code overload a missing cache gives an empty range, hence a count of 0.
        // The comparison adds 1 for each name that starts with the prefix.
        for (const auto& x : fs::directory_iterator(cache(), e)) n += x.path().filename().string().rfind("preparation-", 0) == 0;
        return n;
    }
};

using Evenements = std::vector<std::string>;

TEST(Moteur, PublicationPlusRecentePreparee)
{
    Essai e;
    // The version inside the archive must agree with the one in the feed, so both get the same
    // pair of values.
    e.publier(archiveTar(arbrePublication("1.1.0", "2")), "1.1.0", "2");
    e.verifier();
    EXPECT_EQ(e.evenements, (Evenements{"trouvee 1.1.0 (2)", "prete 1.1.0 (2)"}));
    ASSERT_FALSE(e.pret.empty());
    EXPECT_EQ(lireFichier(e.pret + "/bin/pavoix"), "programme 2");
    EXPECT_EQ(lireFichier(e.pret + "/lib/pavoix/libpavoix-maj.so"), "module 2");
    // The downloaded archive must not stay among the files handed over.
    EXPECT_FALSE(fs::exists(e.pret + "/archive"));
    EXPECT_EQ(fs::status(e.pret).permissions() & fs::perms::all, fs::perms::owner_all);  // dossier privé
}

TEST(Moteur, Issues)
{
    // A second real key gives a signature of the right form and length that fails only because it
    // doesn't match the public key in the request.
    const PaireCles autre;
    const std::string bonne = archiveTar(arbrePublication("1.1.0", "2"));
    struct Cas {
        const char* nom;
        std::function<void(Essai&)> preparer;
        // The expected lists fix which callbacks go together: no update gives aucune then abandon,
        // a download failure gives echec then abandon with the same code, and a feed, signature or
        // content failure gives abandon alone.
        Evenements attendus;
    };
    // The truncated case announces the full length and signs the full archive, so only the missing
    // half is wrong. The old archive and the 500 letters are properly signed, which carries them
    // past the signature check to the later ones. In the last row the C++ literal puts a backslash
    // and an n into Info; the single ? expected in their place keeps the report on one line.
    const Cas cas[] = {
        {"même version", [&](Essai& e) { e.publier(bonne, "1.0.0", "1"); },
         {"aucune 1001 aucune mise à jour", "abandon 1001 aucune mise à jour"}},
        {"version plus ancienne", [&](Essai& e) { e.publier(bonne, "0.9", "0.9"); },
         {"aucune 1001 aucune mise à jour", "abandon 1001 aucune mise à jour"}},
        {"signature d'une autre clé", [&](Essai& e) { e.publier(bonne, "1.1.0", "2", std::nullopt, autre.signer(bonne)); },
         {"trouvee 1.1.0 (2)", "abandon 3003 signature invalide"}},
        {"archive tronquée",
         [&](Essai& e) { e.publier(bonne.substr(0, bonne.size() / 2), "1.1.0", "2", bonne.size(), e.cles.signer(bonne)); },
         {"trouvee 1.1.0 (2)", "echec 3002 archive tronquée", "abandon 3002 archive tronquée"}},
        {"archive plus longue qu'annoncée", [&](Essai& e) { e.publier(bonne, "1.1.0", "2", bonne.size() - 10); },
         {"trouvee 1.1.0 (2)", "echec 3002 archive plus longue qu'annoncée",
          "abandon 3002 archive plus longue qu'annoncée"}},
        {"vieille archive signée annoncée comme nouvelle",
         [&](Essai& e) { e.publier(archiveTar(arbrePublication("0.9", "0")), "1.1.0", "2"); },
         {"trouvee 1.1.0 (2)", "abandon 3005 archive de la version 0.9 (0), pas 1.1.0 (2)"}},
        {"archive signée mais pas une archive", [&](Essai& e) { e.publier(std::string(500, 'x'), "1.1.0", "2"); },
         {"trouvee 1.1.0 (2)", "abandon 3004 archive illisible"}},
        {"archive absente",
         [&](Essai& e) {
             // publier writes both files, so the archive is removed afterwards to leave a valid
             // feed that points to nothing.
             e.publier(bonne, "1.1.0", "2");
             fs::remove(e.d.chemin + "/pavoix.tar.gz");
         },
         {"trouvee 1.1.0 (2)", "echec 3001 archive injoignable (fichier introuvable)",
          "abandon 3001 archive injoignable (fichier introuvable)"}},
        {"flux mal formé", [](Essai& e) { ecrireFichier(e.d.chemin + "/flux.xml", "<flux>\n<flux/>\n</flux"); },
         {"abandon 2002 flux illisible (XML mal formé, ligne 3)"}},
        {"flux absent", [](Essai&) {}, {"abandon 2001 flux injoignable (fichier introuvable)"}},
        {"version de l'archive sur deux lignes",
         [&](Essai& e) { e.publier(archiveTar(arbrePublication("0.9\\nOK prete 9", "0")), "1.1.0", "2"); },
         {"trouvee 1.1.0 (2)", "abandon 3005 archive de la version 0.9?OK prete 9 (0), pas 1.1.0 (2)"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh directory, key pair and event list for each case keep one case from affecting
        // the next.
        Essai e;
        c.preparer(e);
        e.verifier();
        EXPECT_EQ(e.evenements, c.attendus);
        EXPECT_EQ(e.preparations(), 0u) << "rien de préparé";
        EXPECT_EQ(e.preparationsAuRapport, 0u) << "préparation retirée avant le rapport de l'échec";
    }
}

TEST(Moteur, RetireLesRestesAnciens)
{
    Essai e;
    // The subdirectory means that the old leftover can't be removed as an empty directory; its
    // content has to go too.
    fs::create_directories(e.cache() + "/preparation-ancien/bin");
    fs::create_directories(e.cache() + "/preparation-recent");
    // The date is set back last, because creating bin inside the directory would refresh its
    // modification time. At 48 hours it counts as old, while the directory just created must
    // survive, as it could belong to a run in progress.
    fs::last_write_time(e.cache() + "/preparation-ancien", fs::file_time_type::clock::now() - std::chrono::hours(48));
    e.publier(archiveTar(arbrePublication("1.1.0", "2")), "1.1.0", "2");
    e.verifier();
    EXPECT_FALSE(fs::exists(e.cache() + "/preparation-ancien"));
    EXPECT_TRUE(fs::exists(e.cache() + "/preparation-recent"));
}

TEST(Moteur, ValidationDeLaDemande)
{
    const std::string cle = base64(std::string(32, 'k'));
    struct Cas {
        int abi;
        const char* flux;
        std::string cle;
        const char* version;
        const char* dossier;
        const char* erreur;  // nullptr : valide
    };
    // Each refused row changes one field of the first, valid row, so the message expected can come
    // only from that field.
    const Cas cas[] = {
        {PAVOIX_MAJ_ABI, "https://a.fr/flux.xml", cle, "1", "/tmp/x", nullptr},
        {PAVOIX_MAJ_ABI, "file:///srv/flux.xml", cle, "1", "/tmp/x", nullptr},
        {PAVOIX_MAJ_ABI + 1, "https://a.fr/flux.xml", cle, "1", "/tmp/x", "interface du module différente"},
        {PAVOIX_MAJ_ABI, "", cle, "1", "/tmp/x", "pas d'adresse de flux"},
        {PAVOIX_MAJ_ABI, "http://a.fr/flux.xml", cle, "1", "/tmp/x",
         "adresse de flux refusée (http: hors de la boucle locale)"},
        {PAVOIX_MAJ_ABI, "https://a.fr/flux.xml", "", "1", "/tmp/x", "pas de clé publique"},
        {PAVOIX_MAJ_ABI, "https://a.fr/flux.xml", base64(std::string(31, 'k')), "1", "/tmp/x", "clé publique illisible"},
        {PAVOIX_MAJ_ABI, "https://a.fr/flux.xml", cle, "", "/tmp/x", "version du programme inconnue"},
        {PAVOIX_MAJ_ABI, "https://a.fr/flux.xml", cle, "?", "/tmp/x", "version du programme inconnue"},
        {PAVOIX_MAJ_ABI, "https://a.fr/flux.xml", cle, "1", "relatif", "pas de dossier de préparation"},
    };
    for (const auto& c : cas) {
        // The request holds plain pointers into c, which outlives the call.
        const PavoixMajDemande d{c.abi, c.flux, c.cle.c_str(), c.version, c.dossier};
        std::string erreur;
        const auto demande = Moteur::valider(&d, erreur);
        if (c.erreur) {
            EXPECT_FALSE(demande.has_value());
            EXPECT_EQ(erreur, c.erreur);
        } else {
            ASSERT_TRUE(demande.has_value()) << erreur;
            // The accepted request carries the 32 decoded bytes, not the base64 text it was given.
            EXPECT_EQ(demande->clePublique, std::string(32, 'k'));
        }
    }
    std::string erreur;
    // A null request must be refused without being read.
    EXPECT_FALSE(Moteur::valider(nullptr, erreur).has_value());
}

}  // namespace
