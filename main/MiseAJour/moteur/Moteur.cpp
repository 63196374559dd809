/*
 * Checks a raw request, then carries one update from feed to extracted tree. The feed is gathered
 * in memory, the chosen archive is written to a fresh private directory, and length, signature,
 * extraction and announced version are checked in that order, each step relying on the one before.
 * A Preparation object owns the directory and deletes it on each exit except success. A run ends
 * with exactly one call to either abandon or prete, whatever other callbacks came before.
 */
#include "MiseAJour/moteur/Moteur.h"

#include "MiseAJour/moteur/Archive.h"
#include "MiseAJour/moteur/Base64.h"
#include "Plateforme/ModuleMaj.h"
#include "MiseAJour/moteur/Signature.h"
#include "MiseAJour/moteur/Texte.h"
#include "MiseAJour/moteur/Transfert.h"
#include "Plateforme/InfoPaquet.h"

#include <glib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Moteur {
namespace {

constexpr auto ageDesRestes = std::chrono::hours(24);

// Les dossiers de préparation laissés par un processus interrompu, vieux d'un jour.
void retirerRestes(const std::string& parent)
{
    // An unreadable parent gives an end iterator through the error code, so the loop simply does
    // not run.
    std::error_code e;
    for (const auto& entree : fs::directory_iterator(parent, e)) {
        if (entree.path().filename().string().rfind("preparation-", 0) != 0) continue;
        const auto date = entree.last_write_time(e);
        // The age limit spares a directory that another process may still be filling: one dated 23
        // hours ago stays, one of 25 hours goes. If the date cannot be read, the directory stays.
        if (!e && fs::file_time_type::clock::now() - date > ageDesRestes) fs::remove_all(entree.path(), e);
    }
}

// Owner of the preparation directory: the destructor removes it on every return unless garder is
// set. retirer empties the name, so calling it early and then letting the destructor run deletes
// only once.
struct Preparation {
    std::string dossier;
    bool garder = false;
    void retirer()
    {
        std::error_code e;
        if (!garder && !dossier.empty()) fs::remove_all(dossier, e);
        dossier.clear();
    }
    ~Preparation() { retirer(); }
};

std::optional<std::string> creerPreparation(const std::string& parent, Preparation& preparation)
{
    if (g_mkdir_with_parents(parent.c_str(), 0700) != 0) return "dossier de préparation : " + std::string(std::strerror(errno));
    retirerRestes(parent);
    std::string modele = parent + "/preparation-XXXXXX";
    if (!::mkdtemp(modele.data())) return "dossier de préparation : " + std::string(std::strerror(errno));
    // mkdtemp has replaced the X's inside modele, which now holds the real path. Ownership begins
    // only here, so a failed creation leaves nothing to delete.
    preparation.dossier = modele;
    return std::nullopt;
}

// La signature porte sur l'archive entière, lue en mémoire projetée.
bool archiveSignee(const std::string& chemin, const Flux::Publication& p, const std::string& cle)
{
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The mapping takes the announced length, so the caller must first have checked that the file
    // holds exactly that many bytes. A length of zero makes mmap fail, which counts as an invalid
    // signature. The mapping stays usable after the descriptor is closed.
    void* donnees = ::mmap(nullptr, p.longueur, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (donnees == MAP_FAILED) return false;
    const bool valide = signatureValide(static_cast<const unsigned char*>(donnees), p.longueur, p.signature, cle);
    ::munmap(donnees, p.longueur);
    return valide;
}

// La version que l'archive dit être la sienne, contre celle que le flux annonce : une vieille
// archive signée ne peut pas passer pour une nouvelle.
std::optional<std::string> versionDeLArchive(const std::string& arbre, const Flux::Publication& p)
{
    GKeyFile* cles = g_key_file_new();
    std::optional<std::string> erreur;
    const std::string info = arbre + "/share/pavoix/Info";
    if (!g_key_file_load_from_file(cles, info.c_str(), G_KEY_FILE_NONE, nullptr)) {
        erreur = "archive sans informations lisibles";
    } else {
        gchar* version = g_key_file_get_string(cles, InfoPaquet::groupeFichier, InfoPaquet::cleVersion, nullptr);
        gchar* affichee = g_key_file_get_string(cles, InfoPaquet::groupeFichier, InfoPaquet::cleVersionCourte, nullptr);
        const std::string v = version ? version : "?";
        const std::string a = affichee ? affichee : "?";
        // Valeurs signées mais venues d'ailleurs : une ligne, bornée, dans la description.
        if (v != p.version || a != p.affichee)
            erreur = "archive de la version " + ligneSure(a, 64) + " (" + ligneSure(v, 64) + "), pas " + p.affichee + " ("
                     + p.version + ")";
        g_free(version);
        g_free(affichee);
    }
    g_key_file_free(cles);
    return erreur;
}

}  // namespace

// Fills erreur only when it returns nullopt. A null field becomes an empty string, which the check
// for that field then refuses.
std::optional<Demande> valider(const PavoixMajDemande* brute, std::string& erreur)
{
    // Tested before any other field, since the rest of the structure can only be read if both
    // sides agree on its layout.
    if (!brute || brute->abi != PAVOIX_MAJ_ABI) { erreur = "interface du module différente"; return std::nullopt; }
    auto texte = [](const char* t) { return std::string(t ? t : ""); };
    Demande d{texte(brute->adresse_flux), {}, texte(brute->version_courante), texte(brute->dossier_preparation)};
    if (d.adresseFlux.empty()) { erreur = "pas d'adresse de flux"; return std::nullopt; }
    // The true lets the feed itself be a file: address.
    if (auto raison = Transfert::adresseRefusee(d.adresseFlux, true)) { erreur = "adresse de flux refusée (" + *raison + ")"; return std::nullopt; }
    const std::string cle = texte(brute->cle_publique);
    if (cle.empty()) { erreur = "pas de clé publique"; return std::nullopt; }
    auto brut = decoderBase64(cle, 32);
    if (!brut) { erreur = "clé publique illisible"; return std::nullopt; }
    d.clePublique = std::move(*brut);
    if (d.versionCourante.empty() || d.versionCourante == "?") { erreur = "version du programme inconnue"; return std::nullopt; }
    if (d.dossierPreparation.empty() || d.dossierPreparation.front() != '/') { erreur = "pas de dossier de préparation"; return std::nullopt; }
    return d;
}

// Blocks until the end and reports only through the callbacks. The publication passed to them
// lives in this frame, so a receiver must copy what it wants to keep.
void verifier(const Demande& d, const Rappels& r)
{
    std::string xml;
    // The second lambda empties the buffer at each redirection; otherwise the body of the redirect
    // response would precede the XML.
    const auto flux = Transfert::transferer(
        d.adresseFlux, true, Flux::tailleMaximale, delaiFlux,
        [&](const char* o, size_t n) { xml.append(o, n); return true; },
        [&] { xml.clear(); return true; });
    if (flux.issue == Transfert::Issue::tropLong) return r.abandon(PAVOIX_MAJ_FLUX_ILLISIBLE, "flux trop long");
    if (flux.issue != Transfert::Issue::reussi)
        return r.abandon(PAVOIX_MAJ_FLUX_INJOIGNABLE, "flux injoignable (" + flux.description + ")");

    auto lu = Flux::lireFlux(xml);
    if (auto* erreur = std::get_if<std::string>(&lu))
        return r.abandon(PAVOIX_MAJ_FLUX_ILLISIBLE, "flux illisible (" + *erreur + ")");
    const auto& publications = std::get<std::vector<Flux::Publication>>(lu);
    // p points into the vector held by lu, which must therefore stay alive and unchanged until the
    // last callback.
    const Flux::Publication* p = Flux::plusRecente(publications, d.versionCourante);
    if (!p) {
        r.aucune(PAVOIX_MAJ_AUCUNE, "aucune mise à jour");
        return r.abandon(PAVOIX_MAJ_AUCUNE, "aucune mise à jour");
    }
    r.trouvee(*p);

    auto echecTelechargement = [&](long code, const std::string& description) {
        r.echecTelechargement(*p, code, description);
        r.abandon(code, description);
    };
    // Judged on the address after redirections: an archive may be a file: address only if the feed
    // was finally read from one.
    const bool fluxLocal = flux.adresseFinale.rfind("file:", 0) == 0;
    // A relative address follows the feed's final place: with a feed at /maj/flux.xml,
    // pavoix-1.1.0-2.tar.gz becomes /maj/pavoix-1.1.0-2.tar.gz.
    const auto adresse = Transfert::resoudre(flux.adresseFinale, p->adresse);
    if (!adresse) return echecTelechargement(PAVOIX_MAJ_TELECHARGEMENT, "adresse de l'archive illisible");

    Preparation preparation;
    if (auto erreur = creerPreparation(d.dossierPreparation, preparation))
        return r.abandon(PAVOIX_MAJ_PREPARATION, *erreur);
    // Le dossier est retiré avant de rapporter l'échec : le processus peut finir aussitôt après.
    auto abandonner = [&](long code, const std::string& description) {
        preparation.retirer();
        r.abandon(code, description);
    };
    auto echouer = [&](long code, const std::string& description) {
        preparation.retirer();
        echecTelechargement(code, description);
    };
    const std::string archive = preparation.dossier + "/archive";
    const int fd = ::open(archive.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return abandonner(PAVOIX_MAJ_PREPARATION, "archive : " + std::string(std::strerror(errno)));
    std::uint64_t recu = 0;
    const auto transfert = Transfert::transferer(
        *adresse, fluxLocal, p->longueur, delaiArchive,
        [&](const char* o, size_t n) {
            recu += n;
            // A short write counts as a failure and stops the transfer, rather than leaving a gap
            // in the archive.
            return ::write(fd, o, n) == static_cast<ssize_t>(n);
        },
        [&] {
            recu = 0;
            // Both calls are needed: ftruncate does not move the offset, so without lseek the next
            // write would leave a run of zeros at the start.
            return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
        },
        d.adresseFlux);
    // The result is kept aside so that a transfer failure, the more precise cause, is reported
    // first.
    const bool ecrit = ::fsync(fd) == 0;
    ::close(fd);
    if (transfert.issue == Transfert::Issue::tropLong)
        return echouer(PAVOIX_MAJ_TRONQUE, "archive plus longue qu'annoncée");
    if (transfert.issue == Transfert::Issue::refuse)
        return echouer(PAVOIX_MAJ_TELECHARGEMENT, transfert.description);
    // With 1234567 bytes announced, a failure after 500000 is a truncation, while a failure with
    // none received is reported as unreachable.
    if (transfert.issue != Transfert::Issue::reussi && recu > 0 && recu < p->longueur)
        return echouer(PAVOIX_MAJ_TRONQUE, "archive tronquée");
    if (transfert.issue != Transfert::Issue::reussi)
        return echouer(PAVOIX_MAJ_TELECHARGEMENT, "archive injoignable (" + transfert.description + ")");
    if (!ecrit) return abandonner(PAVOIX_MAJ_PREPARATION, "archive : écriture impossible");
    // A transfer can succeed and still be shorter than the feed announced. This equality is also
    // what archiveSignee relies on for its mapping.
    if (recu != p->longueur) return echouer(PAVOIX_MAJ_TRONQUE, "archive tronquée");

    // Must come before extraction, so that the extractor never reads an archive whose signature
    // has not been verified.
    if (!archiveSignee(archive, *p, d.clePublique)) return abandonner(PAVOIX_MAJ_SIGNATURE, "signature invalide");
    r.noter("mise à jour : archive " + p->affichee + " (" + p->version + ") vérifiée");
    // L'arbre s'extrait à côté de l'archive : aucun chemin admis ne s'appelle « archive ».
    if (auto erreur = Archive::extraireArchive(archive, preparation.dossier)) return abandonner(PAVOIX_MAJ_ARCHIVE, *erreur);
    ::unlink(archive.c_str());
    if (auto erreur = versionDeLArchive(preparation.dossier, *p)) return abandonner(PAVOIX_MAJ_VERSION, *erreur);
    // Set before the callback, since the destructor runs on return; from here the receiver is
    // responsible for the directory.
    preparation.garder = true;
    r.prete(*p, preparation.dossier);
}

}  // namespace Moteur
