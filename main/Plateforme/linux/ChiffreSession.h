// ChiffreSession : le chiffrement de la session "dh-ietf1024-sha256-aes128-cbc-pkcs7" de l'API
// Secret Service, sans le bus (TrousseauSecret porte les appels).
//
// L'échange : groupe MODP de 1024 bits (RFC 2409, groupe 2), générateur 2 ; exposant privé de
// 1023 bits tiré de getrandom ; clé AES-128 = HKDF-SHA256 (sans sel ni info) du secret partagé
// écrit sur les 128 octets du premier. Les valeurs : AES-128-CBC, vecteur de 16 octets,
// bourrage PKCS#7.
//
// - OctetsSecrets : des octets mis à zéro à la destruction (clé, secret partagé, valeurs).
// - publiqueValide(y) : 1 < y < p − 1 (y en octets gros-boutiens, zéros de tête permis).
// - hkdfSha256(ikm, sel, info, sortie) : RFC 5869 ; un sel vide vaut 32 zéros. false si la
//   sortie dépasse 255 blocs ou si nettle manque.
// - chiffrer(cle, clair, iv, chiffre) : iv tiré de getrandom ; false si le hasard ou nettle
//   manque. dechiffrer(cle, iv, chiffre) : le clair, ou nullopt (iv de la mauvaise taille,
//   longueur qui n'est pas un multiple de 16 ou nulle, bourrage faux).
// - CleSession : une session d'un côté. preparer() tire l'exposant et calcule la clé publique
//   (false : hasard ou bibliothèques indisponibles) ; accepter(y) retient la clé publique du
//   service (false si elle est hors bornes) ; cle() calcule la clé AES à la première demande
//   (nullptr avant accepter, ou en cas d'échec). Tout est effacé à la destruction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ChiffreSession {

inline constexpr const char* algorithme = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
inline constexpr std::size_t taillePremier = 128;
inline constexpr std::size_t tailleCle = 16;
inline constexpr std::size_t tailleBloc = 16;

class OctetsSecrets {
public:
    OctetsSecrets() = default;
    explicit OctetsSecrets(std::size_t taille) : v_(taille) {}
    OctetsSecrets(OctetsSecrets&& autre) noexcept = default;
    OctetsSecrets& operator=(OctetsSecrets&& autre) noexcept;
    OctetsSecrets(const OctetsSecrets&) = delete;
    OctetsSecrets& operator=(const OctetsSecrets&) = delete;
    ~OctetsSecrets() { effacer(); }

    void effacer();
    std::uint8_t* data() { return v_.data(); }
    const std::uint8_t* data() const { return v_.data(); }
    std::size_t size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    // Raccourcit sans déplacer : ce qui est retiré est mis à zéro.
    void tronquer(std::size_t taille);
    operator std::span<const std::uint8_t>() const { return {v_.data(), v_.size()}; }

private:
    std::vector<std::uint8_t> v_;
};

using Cle = std::array<std::uint8_t, tailleCle>;

bool publiqueValide(std::span<const std::uint8_t> y);
bool hkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> sel,
                std::span<const std::uint8_t> info, std::span<std::uint8_t> sortie);
bool chiffrer(const Cle& cle, std::span<const std::uint8_t> clair, std::vector<std::uint8_t>& iv,
              std::vector<std::uint8_t>& chiffre);
std::optional<OctetsSecrets> dechiffrer(const Cle& cle, std::span<const std::uint8_t> iv,
                                        std::span<const std::uint8_t> chiffre);

class CleSession {
public:
    CleSession() = default;
    ~CleSession();
    CleSession(const CleSession&) = delete;
    CleSession& operator=(const CleSession&) = delete;

    bool preparer();
    const std::vector<std::uint8_t>& publique() const { return publique_; }
    bool accepter(std::span<const std::uint8_t> y);
    const Cle* cle();

private:
    OctetsSecrets prive_;
    std::vector<std::uint8_t> publique_;
    std::vector<std::uint8_t> publiqueService_;
    Cle cle_{};
    bool cleCalculee_ = false;
};

}  // namespace ChiffreSession
