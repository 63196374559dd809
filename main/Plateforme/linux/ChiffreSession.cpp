/*
 * Agrees on an AES key with a peer by Diffie-Hellman and encrypts or decrypts values under it. On
 * a CleSession, preparer() comes first and fills publique(), accepter() then stores the peer's
 * public value, and cle() derives the key that chiffrer() and dechiffrer() take. The arithmetic
 * and ciphers go through the table from fonctionsChiffre(); a null table becomes false, nullopt or
 * nullptr. Entier and OctetsSecrets zero their memory when destroyed, so early returns need no
 * cleanup for them.
 */
#include "Plateforme/linux/ChiffreSession.h"

#include "Plateforme/linux/Differe.h"
#include "Plateforme/linux/HasardSysteme.h"

#include <algorithm>
#include <cstring>

namespace ChiffreSession {
namespace {
// Le premier du groupe 2 de la RFC 2409, gros-boutien.
constexpr std::array<std::uint8_t, taillePremier> premier = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC9, 0x0F, 0xDA, 0xA2, 0x21, 0x68, 0xC2, 0x34,
    0xC4, 0xC6, 0x62, 0x8B, 0x80, 0xDC, 0x1C, 0xD1, 0x29, 0x02, 0x4E, 0x08, 0x8A, 0x67, 0xCC, 0x74,
    0x02, 0x0B, 0xBE, 0xA6, 0x3B, 0x13, 0x9B, 0x22, 0x51, 0x4A, 0x08, 0x79, 0x8E, 0x34, 0x04, 0xDD,
    0xEF, 0x95, 0x19, 0xB3, 0xCD, 0x3A, 0x43, 0x1B, 0x30, 0x2B, 0x0A, 0x6D, 0xF2, 0x5F, 0x14, 0x37,
    0x4F, 0xE1, 0x35, 0x6D, 0x6D, 0x51, 0xC2, 0x45, 0xE4, 0x85, 0xB5, 0x76, 0x62, 0x5E, 0x7E, 0xC6,
    0xF4, 0x4C, 0x42, 0xE9, 0xA6, 0x37, 0xED, 0x6B, 0x0B, 0xFF, 0x5C, 0xB6, 0xF4, 0x06, 0xB7, 0xED,
    0xEE, 0x38, 0x6B, 0xFB, 0x5A, 0x89, 0x9F, 0xA5, 0xAE, 0x9F, 0x24, 0x11, 0x7C, 0x4B, 0x1F, 0xE6,
    0x49, 0x28, 0x66, 0x51, 0xEC, 0xE6, 0x53, 0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr unsigned long generateur = 2;

bool tirer(std::uint8_t* tampon, std::size_t taille)
{
    HasardSysteme hasard;
    return hasard.remplir(tampon, taille);
}

// Un entier de GMP, effacé avant d'être rendu (l'exposant privé, le secret partagé).
class Entier {
public:
    explicit Entier(const FonctionsChiffre& f) : f_(f) { f_.init(z_); }
    Entier(const FonctionsChiffre& f, std::span<const std::uint8_t> octets) : Entier(f)
    {
        f_.importer(z_, octets.size(), 1, 1, 1, 0, octets.data());
    }
    // Wiping has to come before clear(), which frees the limbs without zeroing them. _mp_alloc
    // covers the whole allocation, not just the limbs in use.
    ~Entier()
    {
        ::explicit_bzero(z_->_mp_d, static_cast<std::size_t>(z_->_mp_alloc) * sizeof(mp_limb_t));
        f_.clear(z_);
    }
    Entier(const Entier&) = delete;
    Entier& operator=(const Entier&) = delete;
    mpz_ptr z() { return z_; }
    // Les octets gros-boutiens, complétés à gauche jusqu'à `taille` (0 : au plus court).
    void exporter(std::uint8_t* sortie, std::size_t taille, std::size_t& ecrits) const
    {
        // mpz_export drops leading zeros, so the padding is worked out from the bit length. For
        // 300 with taille 4, 9 bits give 2 useful bytes and an offset of 2: 00 00 01 2C, ecrits 4.
        const std::size_t utiles = (f_.sizeinbase(z_, 2) + 7) / 8;
        const std::size_t decalage = taille > utiles ? taille - utiles : 0;
        std::memset(sortie, 0, decalage);
        std::size_t n = 0;
        f_.exporter(sortie + decalage, &n, 1, 1, 1, 0, z_);
        ecrits = decalage + n;
    }

private:
    const FonctionsChiffre& f_;
    mpz_t z_;
};
}  // namespace

OctetsSecrets& OctetsSecrets::operator=(OctetsSecrets&& autre) noexcept
{
    if (this != &autre) {
        // The vector's move would release the old buffer with its bytes still in it. The
        // self-assignment test keeps effacer() from destroying the value being moved.
        effacer();
        v_ = std::move(autre.v_);
    }
    return *this;
}

void OctetsSecrets::effacer()
{
    // Un vecteur vide n'a pas de tampon : explicit_bzero n'accepte pas de pointeur nul.
    if (!v_.empty()) ::explicit_bzero(v_.data(), v_.size());
    v_.clear();
}

void OctetsSecrets::tronquer(std::size_t taille)
{
    if (taille >= v_.size()) return;
    ::explicit_bzero(v_.data() + taille, v_.size() - taille);
    // Shrinking a vector does not reallocate, so no unwiped copy of the tail is left behind.
    v_.resize(taille);
}

bool publiqueValide(std::span<const std::uint8_t> y)
{
    const FonctionsChiffre* f = fonctionsChiffre();
    if (!f || y.empty()) return false;
    Entier valeur(*f, y);
    Entier borne(*f, premier);
    f->subUi(borne.z(), borne.z(), 1);
    // A peer value of 0, 1 or p − 1 would confine the shared secret to those same three values
    // whatever the private exponent. borne now holds p − 1, hence the strict comparison.
    return f->cmpUi(valeur.z(), 1) > 0 && f->cmp(valeur.z(), borne.z()) < 0;
}

bool hkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> sel,
                std::span<const std::uint8_t> info, std::span<std::uint8_t> sortie)
{
    const FonctionsChiffre* f = fonctionsChiffre();
    if (!f || sortie.size() > 255 * SHA256_DIGEST_SIZE) return false;
    static constexpr std::array<std::uint8_t, SHA256_DIGEST_SIZE> selNul{};
    if (sel.empty()) sel = selNul;
    hmac_sha256_ctx contexte;
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> prk;
    f->hmacCle(&contexte, sel.size(), sel.data());
    f->hkdfExtraire(&contexte, reinterpret_cast<nettle_hash_update_func*>(f->hmacAjouter),
                    reinterpret_cast<nettle_hash_digest_func*>(f->hmacCondenser), SHA256_DIGEST_SIZE, ikm.size(),
                    ikm.data(), prk.data());
    // The same context is rekeyed with the extracted prk, because expansion is keyed by it and not
    // by the salt.
    f->hmacCle(&contexte, prk.size(), prk.data());
    f->hkdfEtendre(&contexte, reinterpret_cast<nettle_hash_update_func*>(f->hmacAjouter),
                   reinterpret_cast<nettle_hash_digest_func*>(f->hmacCondenser), SHA256_DIGEST_SIZE, info.size(),
                   info.data(), sortie.size(), sortie.data());
    ::explicit_bzero(prk.data(), prk.size());
    ::explicit_bzero(&contexte, sizeof contexte);
    return true;
}

bool chiffrer(const Cle& cle, std::span<const std::uint8_t> clair, std::vector<std::uint8_t>& iv,
              std::vector<std::uint8_t>& chiffre)
{
    const FonctionsChiffre* f = fonctionsChiffre();
    if (!f) return false;
    iv.assign(tailleBloc, 0);
    if (!tirer(iv.data(), iv.size())) return false;
    // PKCS#7 : de 1 à 16 octets valant leur nombre, toujours au moins un.
    const std::size_t bourrage = tailleBloc - clair.size() % tailleBloc;
    // 20 bytes of clair take 16 − 4 = 12 of padding, 32 in total; 32 bytes take a full extra
    // block, 48 in total.
    OctetsSecrets complet(clair.size() + bourrage);
    std::memcpy(complet.data(), clair.data(), clair.size());
    std::memset(complet.data() + clair.size(), static_cast<int>(bourrage), bourrage);
    aes128_ctx contexte;
    f->aesCleChiffre(&contexte, cle.data());
    std::array<std::uint8_t, tailleBloc> chaine;
    // nettle's CBC overwrites the vector it is given, so it works on a copy and iv keeps the value
    // needed for decryption.
    std::memcpy(chaine.data(), iv.data(), tailleBloc);
    chiffre.assign(complet.size(), 0);
    f->cbcChiffrer(&contexte, reinterpret_cast<nettle_cipher_func*>(f->aesChiffrer), tailleBloc, chaine.data(),
                   complet.size(), chiffre.data(), complet.data());
    ::explicit_bzero(&contexte, sizeof contexte);
    return true;
}

std::optional<OctetsSecrets> dechiffrer(const Cle& cle, std::span<const std::uint8_t> iv,
                                        std::span<const std::uint8_t> chiffre)
{
    const FonctionsChiffre* f = fonctionsChiffre();
    if (!f || iv.size() != tailleBloc || chiffre.empty() || chiffre.size() % tailleBloc != 0) return std::nullopt;
    aes128_ctx contexte;
    f->aesCleDechiffre(&contexte, cle.data());
    std::array<std::uint8_t, tailleBloc> chaine;
    std::memcpy(chaine.data(), iv.data(), tailleBloc);
    OctetsSecrets clair(chiffre.size());
    f->cbcDechiffrer(&contexte, reinterpret_cast<nettle_cipher_func*>(f->aesDechiffrer), tailleBloc, chaine.data(),
                     chiffre.size(), clair.data(), chiffre.data());
    ::explicit_bzero(&contexte, sizeof contexte);
    const std::size_t bourrage = clair.data()[clair.size() - 1];
    // A count of at most 16 cannot exceed clair.size(), a non-zero multiple of 16, so the start
    // index below cannot wrap around.
    if (bourrage == 0 || bourrage > tailleBloc) return std::nullopt;
    // Chaque octet du bourrage vaut sa longueur ; tous lus, sans sortie anticipée.
    unsigned difference = 0;
    // A last byte of 3 requires 03 03 03 at the end; 03 02 03 leaves difference at 1 and is
    // refused.
    for (std::size_t i = clair.size() - bourrage; i < clair.size(); ++i) difference |= clair.data()[i] ^ bourrage;
    if (difference != 0) return std::nullopt;
    clair.tronquer(clair.size() - bourrage);
    return clair;
}

// prive_ wipes itself, but cle_ is a plain array and has to be zeroed by hand.
CleSession::~CleSession() { ::explicit_bzero(cle_.data(), cle_.size()); }

bool CleSession::preparer()
{
    const FonctionsChiffre* f = fonctionsChiffre();
    if (!f) return false;
    // Moins de la moitié du premier (bit de tête à zéro), jamais 0 ni 1 : comme l'autre bout.
    prive_ = OctetsSecrets(taillePremier);
    // The mask is applied before the test, so the value judged is the one kept. mpz_powm_sec
    // requires a positive exponent, and an exponent of 1 would publish the generator itself.
    do {
        if (!tirer(prive_.data(), prive_.size())) return false;
        prive_.data()[0] &= 0x7F;
    } while (std::all_of(prive_.data(), prive_.data() + prive_.size() - 1, [](std::uint8_t o) { return o == 0; }) &&
             prive_.data()[prive_.size() - 1] < 2);
    Entier x(*f, prive_);
    Entier p(*f, premier);
    Entier g(*f);
    f->setUi(g.z(), generateur);
    Entier y(*f);
    f->powmSec(y.z(), g.z(), x.z(), p.z());
    publique_.assign(taillePremier, 0);
    std::size_t ecrits = 0;
    // A taille of 0 means no left padding, so a value with a zero top byte comes out shorter than
    // 128 bytes and resize() drops the unused end.
    y.exporter(publique_.data(), 0, ecrits);
    publique_.resize(ecrits);
    return true;
}

bool CleSession::accepter(std::span<const std::uint8_t> y)
{
    // cle() erases prive_ once it succeeds, so another peer value is then refused until preparer()
    // runs again.
    if (prive_.empty() || !publiqueValide(y)) return false;
    publiqueService_.assign(y.begin(), y.end());
    cleCalculee_ = false;
    return true;
}

// The result points into the session and must not outlive it. A failure leaves cleCalculee_ false
// and prive_ intact, so a later call starts the calculation over.
const Cle* CleSession::cle()
{
    if (cleCalculee_) return &cle_;
    const FonctionsChiffre* f = fonctionsChiffre();
    if (!f || prive_.empty() || publiqueService_.empty()) return nullptr;
    Entier x(*f, prive_);
    Entier p(*f, premier);
    Entier y(*f, publiqueService_);
    Entier partage(*f);
    f->powmSec(partage.z(), y.z(), x.z(), p.z());
    OctetsSecrets ikm(taillePremier);
    std::size_t ecrits = 0;
    // Both ends must hash the same 128 bytes: a secret of 127 significant bytes gets one leading
    // zero, without which the derived keys would differ.
    partage.exporter(ikm.data(), taillePremier, ecrits);
    if (ecrits != taillePremier || !hkdfSha256(ikm, {}, {}, cle_)) return nullptr;
    // L'exposant ne sert plus : la clé suffit.
    prive_.effacer();
    cleCalculee_ = true;
    return &cle_;
}

}  // namespace ChiffreSession
