// TamponSecret : un texte secret (mot de passe) dans des pages à lui, verrouillées en
// mémoire quand le système le permet (jamais écrites sur le disque d'échange, jamais dans
// un fichier core) et effacées à la destruction. Déplaçable, jamais copié.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <utility>

class TamponSecret {
public:
    explicit TamponSecret(std::string_view texte)
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        const size_t pas = page > 0 ? static_cast<size_t>(page) : 4096;
        capacite_ = (texte.size() + 1 + pas - 1) / pas * pas;
        void* zone = ::mmap(nullptr, capacite_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (zone == MAP_FAILED) {
            capacite_ = 0;
            return;  // tampon vide : la vérification échouera
        }
        octets_ = static_cast<char*>(zone);
        verrouille_ = ::mlock(octets_, capacite_) == 0;
#ifdef MADV_DONTDUMP
        ::madvise(octets_, capacite_, MADV_DONTDUMP);
#endif
        std::memcpy(octets_, texte.data(), texte.size());
        octets_[texte.size()] = '\0';
        taille_ = texte.size();
    }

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

    // Le texte terminé par un octet nul ("" quand le tampon n'a pu être alloué).
    const char* c_str() const { return octets_ ? octets_ : ""; }
    size_t taille() const { return taille_; }
    bool vide() const { return taille_ == 0; }
    bool verrouille() const { return verrouille_; }

private:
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
