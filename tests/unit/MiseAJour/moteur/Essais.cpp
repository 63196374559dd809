/*
 * Builds disposable inputs for the engine tests: a temporary directory, an Ed25519 key pair that
 * signs, and gzip-compressed tar archives made in memory. A publication tree becomes archive
 * bytes, which the pair signs and the file helper writes to disk. Both structs take their resource
 * in the constructor, which throws if it can't be had, and give it back in the destructor.
 */
#include "Essais.h"

#include <archive.h>
#include <archive_entry.h>
#include <glib.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

DossierTemporaire::DossierTemporaire()
{
    // g_mkdtemp needs the run of X and overwrites it in place, so the template must be a writable
    // string; the same string then holds the real path.
    std::string modele = std::filesystem::temp_directory_path().string() + "/pavoix-essai-XXXXXX";
    if (!g_mkdtemp(modele.data())) throw std::runtime_error("mkdtemp");
    chemin = modele;
}

DossierTemporaire::~DossierTemporaire()
{
    // The error_code overload reports a failed removal through e instead of throwing, which
    // matters in a destructor.
    std::error_code e;
    std::filesystem::remove_all(chemin, e);
}

PaireCles::PaireCles()
{
    EVP_PKEY* cle = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!cle) throw std::runtime_error("keygen");
    prive_ = cle;
    unsigned char brut[32];
    size_t taille = sizeof brut;
    // taille goes in as the buffer's capacity and comes back as the number of bytes written, 32
    // for Ed25519.
    EVP_PKEY_get_raw_public_key(cle, brut, &taille);
    publique.assign(reinterpret_cast<char*>(brut), taille);
}

PaireCles::~PaireCles() { EVP_PKEY_free(static_cast<EVP_PKEY*>(prive_)); }

std::string PaireCles::signer(const std::string& donnees) const
{
    EVP_MD_CTX* contexte = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t taille = sizeof signature;
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL then accepts
    // only the one-shot EVP_DigestSign, not successive updates.
    EVP_DigestSignInit(contexte, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(prive_));
    EVP_DigestSign(contexte, signature, &taille, reinterpret_cast<const unsigned char*>(donnees.data()),
                   donnees.size());
    EVP_MD_CTX_free(contexte);
    return std::string(reinterpret_cast<char*>(signature), taille);
}

std::string archiveTar(const std::vector<EntreeArchive>& entrees)
{
    // libarchive writes into this fixed 4 MiB block and doesn't enlarge it, so the compressed
    // archive has to fit.
    std::string sortie(1 << 22, '\0');
    size_t utilise = 0;
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_memory(a, sortie.data(), sortie.size(), &utilise);
    for (const auto& e : entrees) {
        archive_entry* entree = archive_entry_new();
        archive_entry_set_pathname(entree, e.chemin.c_str());
        if (e.type == EntreeArchive::dossier) {
            archive_entry_set_filetype(entree, AE_IFDIR);
            archive_entry_set_perm(entree, 0755);
        } else if (e.type == EntreeArchive::lien) {
            archive_entry_set_filetype(entree, AE_IFLNK);
            archive_entry_set_symlink(entree, e.contenu.c_str());
            archive_entry_set_perm(entree, 0777);
        } else {
            archive_entry_set_filetype(entree, AE_IFREG);
            archive_entry_set_perm(entree, 0644);
            // The size must be set before the header is written, since a tar header carries the
            // length of the data after it.
            archive_entry_set_size(entree, static_cast<la_int64_t>(e.contenu.size()));
        }
        archive_write_header(a, entree);
        if (e.type == EntreeArchive::fichier) archive_write_data(a, e.contenu.data(), e.contenu.size());
        archive_entry_free(entree);
    }
    // Closing flushes the gzip stream and the end of the archive, so utilise is final only from
    // here on and the resize must come after.
    archive_write_close(a);
    archive_write_free(a);
    sortie.resize(utilise);
    return sortie;
}

std::vector<EntreeArchive> arbrePublication(const std::string& affichee, const std::string& version)
{
    return {
        {EntreeArchive::fichier, "bin/pavoix", "programme " + version},
        {EntreeArchive::fichier, "lib/pavoix/libpavoix-maj.so", "module " + version},
        {EntreeArchive::fichier, "lib/pavoix/libpavoix-carte.so", "carte " + version},
        {EntreeArchive::fichier, "lib/pavoix/libpavoix-apercu.so", "aperçu " + version},
        {EntreeArchive::fichier, "share/pavoix/Info",
         "[Info]\nCFBundleShortVersionString=" + affichee + "\nCFBundleVersion=" + version + "\n"},
    };
}

std::string base64(const std::string& octets)
{
    gchar* texte = g_base64_encode(reinterpret_cast<const guchar*>(octets.data()), octets.size());
    std::string resultat(texte);
    g_free(texte);
    return resultat;
}

void ecrireFichier(const std::string& chemin, const std::string& contenu)
{
    // The temporary stream is destroyed at the end of the statement, so the content is flushed and
    // the file closed before the function returns.
    std::ofstream(chemin, std::ios::binary) << contenu;
}

std::string lireFichier(const std::string& chemin)
{
    std::ifstream entree(chemin, std::ios::binary);
    std::stringstream tout;
    tout << entree.rdbuf();
    return tout.str();
}
