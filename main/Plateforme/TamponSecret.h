// TamponSecret : un texte secret (mot de passe) dans des pages à lui, verrouillées en
// mémoire quand le système le permet (jamais écrites sur le disque d'échange, jamais dans
// un fichier core) et effacées à la destruction. Déplaçable, jamais copié.
//
// Il peut aussi recevoir le texte morceau par morceau (un champ de saisie) : ajouter()
// agrandit le tampon dans de nouvelles pages verrouillées et efface les anciennes, tronquer()
// et effacer() mettent à zéro ce qu'ils retirent. Rien du texte n'est jamais laissé ailleurs.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <utility>

class TamponSecret {
public:
    TamponSecret() = default;
    // Un tampon qui n'a pu être alloué reste vide : la vérification échouera.
    explicit TamponSecret(std::string_view texte) { ajouter(texte); }

    TamponSecret(TamponSecret&& autre) noexcept
        : octets_(std::exchange(autre.octets_, nullptr)), taille_(std::exchange(autre.taille_, 0)),
          capacite_(std::exchange(autre.capacite_, 0)), verrouille_(std::exchange(autre.verrouille_, false))
    {
    }
    TamponSecret& operator=(TamponSecret&& autre) noexcept
    {
        if (this != &autre) {
            liberer();
            octets_ = std::exchange(autre.octets_, nullptr);
            taille_ = std::exchange(autre.taille_, 0);
            capacite_ = std::exchange(autre.capacite_, 0);
            verrouille_ = std::exchange(autre.verrouille_, false);
        }
        return *this;
    }
    TamponSecret(const TamponSecret&) = delete;
    TamponSecret& operator=(const TamponSecret&) = delete;
    ~TamponSecret() { liberer(); }

    // Ajoute `texte` à la fin ; faux (texte inchangé) si les pages n'ont pu être obtenues.
    bool ajouter(std::string_view texte)
    {
        if (texte.empty()) return true;
        if (taille_ + texte.size() + 1 > capacite_ && !agrandir(taille_ + texte.size() + 1)) return false;
        std::memcpy(octets_ + taille_, texte.data(), texte.size());
        taille_ += texte.size();
        octets_[taille_] = '\0';
        return true;
    }
    // Ne garde que les `taille` premiers octets ; le reste est mis à zéro.
    void tronquer(size_t taille)
    {
        if (taille >= taille_) return;
        ::explicit_bzero(octets_ + taille, taille_ - taille);
        taille_ = taille;
    }
    void effacer() { tronquer(0); }

    // Le texte terminé par un octet nul ("" quand le tampon est vide ou n'a pu être alloué).
    const char* c_str() const { return octets_ ? octets_ : ""; }
    std::string_view vue() const { return {c_str(), taille_}; }
    size_t taille() const { return taille_; }
    bool vide() const { return taille_ == 0; }
    bool verrouille() const { return verrouille_; }

private:
    // De nouvelles pages pour au moins `besoin` octets, le texte y passe, les anciennes sont
    // effacées et rendues.
    bool agrandir(size_t besoin)
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        const size_t pas = page > 0 ? static_cast<size_t>(page) : 4096;
        const size_t capacite = (besoin + pas - 1) / pas * pas;
        void* zone = ::mmap(nullptr, capacite, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (zone == MAP_FAILED) return false;
        auto* octets = static_cast<char*>(zone);
        const bool verrouille = ::mlock(octets, capacite) == 0;
#ifdef MADV_DONTDUMP
        ::madvise(octets, capacite, MADV_DONTDUMP);
#endif
        const size_t taille = taille_;
        if (octets_) std::memcpy(octets, octets_, taille + 1);
        liberer();
        octets_ = octets;
        taille_ = taille;
        capacite_ = capacite;
        verrouille_ = verrouille;
        return true;
    }

    void liberer()
    {
        if (!octets_) return;
        ::explicit_bzero(octets_, capacite_);
        if (verrouille_) ::munlock(octets_, capacite_);
        ::munmap(octets_, capacite_);
        octets_ = nullptr;
        taille_ = capacite_ = 0;
        verrouille_ = false;
    }

    char* octets_ = nullptr;
    size_t taille_ = 0;
    size_t capacite_ = 0;
    bool verrouille_ = false;
};
