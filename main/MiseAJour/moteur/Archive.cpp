/*
 * Unpacks a release tar into an existing directory, one entry at a time. An entry's type and path
 * are checked before anything is created for it; then its parents are made and its contents copied
 * in blocks, flushed and closed. The first error ends the run with a description and leaves what
 * was already written. Flags raised as required files are completed decide at the end whether the
 * archive is whole.
 */
#include "MiseAJour/moteur/Archive.h"

#include "MiseAJour/moteur/Texte.h"
#include "Socle/ArbrePublication.h"
#include "Socle/Fichiers.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Archive {
namespace {

// Reads errno, so call it straight after the failure, before another call can change it.
std::string erreurSysteme(const std::string& quoi) { return quoi + " : " + std::strerror(errno); }

}  // namespace

std::optional<std::string> extraireArchive(const std::string& archive, const std::string& dossier)
{
    std::unique_ptr<struct archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    // Compression is detected from the contents, so a plain tar and a compressed one take the same
    // path.
    archive_read_support_filter_all(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), archive.c_str(), 1 << 16) != ARCHIVE_OK)
        return std::string("archive illisible");

    // The mkdirat and openat calls below resolve their relative paths from this descriptor, not
    // from the process's working directory.
    const int racine = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (racine < 0) return erreurSysteme("dossier de préparation");
    // Closes the directory on every return path below.
    std::unique_ptr<int, void (*)(int*)> fermer(new int(racine), [](int* fd) { ::close(*fd); delete fd; });

    std::uint64_t total = 0;
    size_t entrees = 0;
    bool executable = false, info = false, carte = false, apercu = false, moduleMaj = false;
    std::vector<char> tampon(1 << 16);
    for (;;) {
        archive_entry* entree = nullptr;
        const int r = archive_read_next_header(a.get(), &entree);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) return std::string("archive illisible");
        // Directories count too: entry 10000 is accepted, the next one is refused.
        if (++entrees > entreesMaximales) return std::string("archive trop grande");
        const char* nom = archive_entry_pathname(entree);
        const auto type = archive_entry_filetype(entree);
        if (!nom || (type != AE_IFREG && type != AE_IFDIR))
            return std::string("archive refusée (entrée qui n'est ni un fichier ni un dossier)");
        const auto chemin = ArbrePublication::cheminAdmis(nom, type == AE_IFDIR);
        if (!chemin) return "archive refusée (entrée « " + ligneSure(nom, 100) + " »)";

        // Les dossiers parents d'abord : une archive n'est pas tenue de les lister.
        const auto parties = ArbrePublication::morceaux(*chemin);
        std::string parent;
        // For the file lib/pavoix/x.so this makes lib, then lib/pavoix; for a directory entry the
        // last part is made as well. EEXIST is normal here, since entries share parents.
        for (size_t i = 0; i + (type == AE_IFDIR ? 0 : 1) < parties.size(); ++i) {
            parent += (parent.empty() ? "" : "/") + parties[i];
            if (::mkdirat(racine, parent.c_str(), 0755) != 0 && errno != EEXIST)
                return erreurSysteme("préparation de " + parent);
        }
        if (type == AE_IFDIR) continue;

        const mode_t mode = parties[0] == "share" ? 0644 : 0755;
        // O_EXCL makes a second entry with the same path fail with EEXIST instead of overwriting
        // the first. The process umask can still remove bits from the mode.
        const int fd = ::openat(racine, chemin->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) return "archive refusée (« " + *chemin + " » en double)";
            return erreurSysteme("préparation de " + *chemin);
        }
        std::optional<std::string> echec;
        for (;;) {
            const la_ssize_t lu = archive_read_data(a.get(), tampon.data(), tampon.size());
            if (lu == 0) break;
            if (lu < 0) { echec = "archive illisible"; break; }
            // Counts unpacked bytes over the whole archive, before they are written, so a small
            // compressed file cannot expand on disk past the limit.
            total += static_cast<std::uint64_t>(lu);
            if (total > tailleMaximale) { echec = "archive trop grande"; break; }
            if (const int e = ecrireTout(fd, {tampon.data(), static_cast<size_t>(lu)}); e != 0) {
                // ecrireTout returns its error number, while erreurSysteme reads errno.
                errno = e;
                echec = erreurSysteme("écriture de " + *chemin);
                break;
            }
        }
        // The message is built before close, which could change errno. Errors in the loop only
        // break out of it, so that fd is closed before returning.
        if (!echec && ::fsync(fd) != 0) echec = erreurSysteme("écriture de " + *chemin);
        ::close(fd);
        if (echec) return echec;
        // Reached only by regular files written in full; a directory with one of these names does
        // not count.
        if (*chemin == "bin/pavoix") executable = true;
        if (*chemin == "share/pavoix/Info") info = true;
        if (*chemin == "lib/pavoix/libpavoix-carte.so") carte = true;
        if (*chemin == "lib/pavoix/libpavoix-apercu.so") apercu = true;
        if (*chemin == "lib/pavoix/libpavoix-maj.so") moduleMaj = true;
    }
    // L'exécutable et ses modules forment une seule publication : jamais l'un sans les autres.
    if (!executable) return std::string("archive incomplète (bin/pavoix manque)");
    if (!info) return std::string("archive incomplète (share/pavoix/Info manque)");
    if (!carte) return std::string("archive incomplète (lib/pavoix/libpavoix-carte.so manque)");
    if (!apercu) return std::string("archive incomplète (lib/pavoix/libpavoix-apercu.so manque)");
    if (!moduleMaj) return std::string("archive incomplète (lib/pavoix/libpavoix-maj.so manque)");
    return std::nullopt;
}

}  // namespace Archive
