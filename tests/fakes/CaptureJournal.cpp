/*
 * Points the stderr descriptor at a temporary file, then reads that file back to give the raw
 * text, the parsed messages or only the recent ones. The destructor puts the saved descriptor
 * back, so nested captures must end in reverse order.
 */
#include "fakes/CaptureJournal.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

CaptureJournal::CaptureJournal()
{
    // Text still buffered belongs to the previous output and must leave before the switch.
    std::fflush(stderr);
    char modele[] = "/tmp/pavoix-journal-XXXXXX";
    // The name is removed right after opening; the file then lives only as long as its
    // descriptors.
    fichier_ = ::mkstemp(modele);
    if (fichier_ < 0) std::abort();
    ::unlink(modele);
    ancienne_ = ::dup(STDERR_FILENO);
    ::dup2(fichier_, STDERR_FILENO);
}

CaptureJournal::~CaptureJournal()
{
    std::fflush(stderr);
    ::dup2(ancienne_, STDERR_FILENO);
    ::close(ancienne_);
    ::close(fichier_);
}

std::string CaptureJournal::texte() const
{
    std::string tout;
    char tampon[4096];
    off_t position = 0;
    for (;;) {
        // pread leaves the file offset alone. stderr shares that offset, so a plain read would
        // move the place of the next write.
        const ssize_t lu = ::pread(fichier_, tampon, sizeof tampon, position);
        if (lu <= 0) break;
        tout.append(tampon, static_cast<size_t>(lu));
        position += lu;
    }
    return tout;
}

std::vector<std::string> CaptureJournal::messages() const
{
    std::vector<std::string> resultat;
    const std::string tout = texte();
    size_t debut = 0;
    while (debut < tout.size()) {
        size_t fin = tout.find('\n', debut);
        // A last line without a newline still counts.
        if (fin == std::string::npos) fin = tout.size();
        const std::string ligne = tout.substr(debut, fin - debut);
        const size_t prefixe = ligne.find(" s] ");
        // The separator is 4 characters long: "[Pavoix +1.5 s] ok" gives "ok". Lines without the
        // prefix are skipped.
        if (ligne.rfind("[Pavoix +", 0) == 0 && prefixe != std::string::npos) resultat.push_back(ligne.substr(prefixe + 4));
        debut = fin + 1;
    }
    return resultat;
}

std::vector<std::string> CaptureJournal::nouveaux()
{
    auto tout = messages();
    std::vector<std::string> suite(tout.begin() + static_cast<long>(std::min(lus_, tout.size())), tout.end());
    lus_ = tout.size();
    return suite;
}

// The offset goes back to 0 with the size; otherwise the next write would leave a gap of zero
// bytes before it.
void CaptureJournal::vider()
{
    ::ftruncate(fichier_, 0);
    ::lseek(fichier_, 0, SEEK_SET);
    lus_ = 0;
}
