/*
 * Checks that preferences kept in a key file survive reading, writing and competing writers, and
 * that a file which cannot be read is left as it was. The tests work on real files in a throwaway
 * directory, often preparing the content by hand and then comparing the raw text as well as the
 * values returned. Situations that could block, a named pipe or a lock held by another process, go
 * through helpers that put a time limit on the wait. Where the journal matters, the capture is
 * created before the preferences object so that its messages are collected.
 */
#include "Plateforme/linux/PreferencesFichier.h"

#include "fakes/CaptureJournal.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <sstream>

namespace {
struct Dossier {
    std::string chemin;
    Dossier()
    {
        // GLib allocates the returned path, so it is copied into the string and then released with
        // g_free.
        gchar* d = g_dir_make_tmp("pavoix-prefs-XXXXXX", nullptr);
        chemin = d;
        g_free(d);
    }
    // Empties the directory first because g_rmdir refuses one that still has entries. It goes one
    // level deep, and g_remove also takes an empty subdirectory.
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

// lstat examines the entry without opening it, so the check itself cannot block on the pipe, and a
// link put in its place would not pass for one.
bool estUnTube(const std::string& chemin)
{
    struct stat s {};
    return ::lstat(chemin.c_str(), &s) == 0 && S_ISFIFO(s.st_mode);
}

// Fait `faire` ; s'il attend encore après 10 s, échoue et débloque le tube (un écrivain s'ouvre
// puis se ferme : la lecture voit la fin) pour que le test se termine.
template <class Action>
auto sansAttenteSurLeTube(const std::string& tube, Action faire)
{
    // Runs on a separate thread so that this one can watch the clock while the action may be stuck
    // in open or read.
    auto futur = std::async(std::launch::async, faire);
    if (futur.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "bloqué sur le tube nommé";
        // Repeated because the action may open the pipe more than once, and because an attempt
        // made when nobody is reading achieves nothing.
        while (futur.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) {
            // With O_NONBLOCK, opening a pipe for writing fails at once when it has no reader, so
            // the rescue cannot get stuck in turn.
            const int fd = ::open(tube.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    return futur.get();
}

// Un autre processus qui tient le verrou exclusif d'un fichier jusqu'à liberer(), ou 10 s au
// plus (un programme qui attendrait sans fin finit alors par l'avoir : le test échoue sans pendre).
struct AutreDetenteur {
    pid_t pid = -1;
    int fin = -1;

    explicit AutreDetenteur(const std::string& chemin)
    {
        // Two pipes in opposite directions: `pret` tells the parent that the lock is held, `arret`
        // tells the child to stop.
        int pret[2], arret[2];
        // Leaves pid at -1, which callers must check before relying on the lock.
        if (::pipe(pret) != 0 || ::pipe(arret) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(arret[1]);
            ::close(pret[0]);
            const int fd = ::open(chemin.c_str(), O_RDWR | O_CREAT, 0600);
            // The lock belongs to the open file, so it lasts until this process ends; the
            // descriptor is deliberately kept open.
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            (void)!::write(pret[1], "p", 1);
            // Nothing is ever written to this pipe: closing its other end is enough to wake poll,
            // which otherwise gives up after 10000 ms.
            pollfd attente{arret[0], POLLIN, 0};
            ::poll(&attente, 1, 10000);
            ::_exit(0);
        }
        ::close(pret[1]);
        ::close(arret[0]);
        fin = arret[1];
        char c = 0;
        // End of file instead of the byte means the child left without the lock, so the holder is
        // declared absent.
        if (::read(pret[0], &c, 1) != 1) pid = -1;
        ::close(pret[0]);
    }
    void liberer()
    {
        // Order matters: the close wakes the child, then waitpid returns once it is dead and its
        // lock gone, so the caller may take the lock straight away. Resetting both fields lets the
        // destructor call this again harmlessly.
        if (fin >= 0) ::close(fin);
        fin = -1;
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~AutreDetenteur() { liberer(); }
};
}  // namespace

TEST(PreferencesFichier, AbsentPuisEcritEtRelu)
{
    Dossier d;
    PreferencesFichier p(d.chemin + "/preferences.ini");
    EXPECT_EQ(p.texte("prenom"), std::nullopt);
    EXPECT_TRUE(p.ecrire("prenom", "Léa"));
    EXPECT_EQ(p.texte("prenom"), "Léa");
    // A second object has no memory of the write, so this value must come from the disk.
    EXPECT_EQ(PreferencesFichier(d.chemin + "/preferences.ini").texte("prenom"), "Léa");
}

TEST(PreferencesFichier, GardeLesAutresClesEtLesCommentaires)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    // The temporary stream is destroyed at the end of the statement, so the content is flushed and
    // closed before the preferences are read.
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
    // Rewriting from a failed parse would lose what the user had typed, so the write is refused
    // and the text must stay identical byte for byte.
    EXPECT_FALSE(p.ecrire("prenom", "Léa"));
    EXPECT_EQ(lire(chemin), casse);
}

TEST(PreferencesFichier, ValeursAvecCaracteresSpeciaux)
{
    Dossier d;
    PreferencesFichier p(d.chemin + "/preferences.ini");
    // Characters with a meaning in key files: a raw line feed would end the value, and a lone
    // backslash would start an escape. They must be escaped on writing and restored on reading.
    const std::string valeur = "Anne-Marie ; \\ #1 \n suite";
    EXPECT_TRUE(p.ecrire("prenom", valeur));
    EXPECT_EQ(p.texte("prenom"), valeur);
}

TEST(PreferencesFichier, GardeLesTraductions)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    // GKeyFile treats `message[en]` as a translation and drops those of other locales on loading
    // unless told to keep them; a later save would then erase the line.
    std::ofstream(chemin) << "[preferences]\nvoile=0.5\nmessage=Bonjour\nmessage[en]=Hello\n";
    PreferencesFichier p(chemin);
    EXPECT_TRUE(p.ecrire("prenom", "Léa"));
    EXPECT_NE(lire(chemin).find("message[en]=Hello"), std::string::npos);
}

TEST(PreferencesFichier, ValeurMalEchappeeLueTelleQuelle)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    // The file holds a backslash followed by q, which is not a valid key file escape. The raw text
    // comes back rather than no value.
    std::ofstream(chemin) << "[preferences]\nvoile=abc\\q\n";
    EXPECT_EQ(PreferencesFichier(chemin).texte("voile"), "abc\\q");
}

TEST(PreferencesFichier, EcrivainsSimultanesSansPerte)
{
    // Chaque écrivain relit, change sa clé et réécrit : sans le verrou, des clés se perdent.
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    // Six writers with 25 distinct keys make 150 keys to find at the end; one stale rewrite would
    // lower the count.
    constexpr int ecrivains = 6, ecritures = 25;
    std::vector<std::thread> fils;
    for (int e = 0; e < ecrivains; ++e) {
        fils.emplace_back([&, e] {
            // One object per thread, so the protection has to work between separate objects and
            // not just inside a shared one.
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

TEST(PreferencesFichier, VerrouTenuParUnAutreProcessusAttenteBornee)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    std::ofstream(chemin) << "[preferences]\nvoile=0.5\n";
    // The lock is taken on a neighbouring file ending in `.verrou`, not on the preferences file
    // itself, so the holder must use that exact name.
    AutreDetenteur autre(chemin + ".verrou");
    ASSERT_GT(autre.pid, 0);
    CaptureJournal journal;
    PreferencesFichier p(chemin);
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.ecrire("prenom", "Léa"));
    const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
    EXPECT_GE(duree.count(), 0.9) << "le verrou est attendu un moment";
    // The bound stays below the 10 seconds for which the other process holds the lock: a writer
    // that waited for it to let go would land beyond 8 and fail.
    EXPECT_LT(duree.count(), 8.0) << "puis abandonné";
    EXPECT_EQ(journal.messages(),
              std::vector<std::string>{"préférences non enregistrées : verrou tenu ailleurs depuis plus d'une seconde"});
    EXPECT_EQ(lire(chemin), "[preferences]\nvoile=0.5\n");
    // The same object must succeed once the lock is free: an abandoned write leaves no lasting
    // refusal.
    autre.liberer();
    EXPECT_TRUE(p.ecrire("prenom", "Léa"));
    EXPECT_EQ(p.texte("prenom"), "Léa");
}

TEST(PreferencesFichier, TubeNommeIlisibleJamaisRemplace)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    // A plain blocking open for reading would wait here for a writer that never comes.
    ASSERT_EQ(::mkfifo(chemin.c_str(), 0600), 0);
    CaptureJournal journal;
    PreferencesFichier p(chemin);
    EXPECT_EQ(sansAttenteSurLeTube(chemin, [&] { return p.texte("voile"); }), std::nullopt);
    EXPECT_EQ(sansAttenteSurLeTube(chemin, [&] { return p.texte("prelancement"); }), std::nullopt);
    EXPECT_FALSE(sansAttenteSurLeTube(chemin, [&] { return p.ecrire("prenom", "Léa"); }));
    EXPECT_TRUE(estUnTube(chemin));
    // Three calls but two messages: the second read does not repeat the warning of the first,
    // while the refused write has its own.
    EXPECT_EQ(journal.messages(),
              (std::vector<std::string>{"préférences illisibles (pas un fichier ordinaire) : valeurs par défaut",
                                        "préférences non enregistrées : fichier illisible (pas un fichier ordinaire)"}));
}

TEST(PreferencesFichier, DossierALaPlaceDuFichierIlisible)
{
    Dossier d;
    const std::string chemin = d.chemin + "/preferences.ini";
    // A directory can be opened for reading, so a successful open does not prove that there is a
    // file to read.
    ASSERT_EQ(::mkdir(chemin.c_str(), 0700), 0);
    PreferencesFichier p(chemin);
    EXPECT_EQ(p.texte("voile"), std::nullopt);
    EXPECT_FALSE(p.ecrire("prenom", "Léa"));
    g_rmdir(chemin.c_str());
}

TEST(PreferencesFichier, TailleBornee)
{
    // Juste à la borne : lu ; un octet de plus : illisible, et jamais réécrit.
    const std::string debut = "[preferences]\nvoile=0.4\n#";
    for (const size_t taille : {PreferencesFichier::tailleMaximale, PreferencesFichier::tailleMaximale + 1}) {
        SCOPED_TRACE(taille);
        Dossier d;
        const std::string chemin = d.chemin + "/preferences.ini";
        // The prefix is 25 bytes and ends with `#`, so the padding is a comment that leaves the
        // value alone. With the final line feed: 25 + (taille - 26) + 1 = taille.
        const std::string contenu = debut + std::string(taille - debut.size() - 1, 'x') + "\n";
        ASSERT_EQ(contenu.size(), taille);
        std::ofstream(chemin) << contenu;
        PreferencesFichier p(chemin);
        const bool lisible = taille <= PreferencesFichier::tailleMaximale;
        EXPECT_EQ(p.texte("voile"), lisible ? std::optional<std::string>("0.4") : std::nullopt);
        EXPECT_EQ(p.ecrire("prenom", "Léa"), lisible);
        if (!lisible) {
            EXPECT_EQ(lire(chemin), contenu);
        }
    }
}
