/*
 * Creates, reads and erases the token stored under Constantes::compte. creerJeton encodes 32
 * random bytes as 64 hexadecimal digits and returns them only if the write is reported as done.
 */
#include "Trousseau/Trousseau.h"

#include "Plateforme/Hasard.h"
#include "Socle/Constantes.h"

#include <array>

std::optional<std::string> Trousseau::creerJeton()
{
    std::array<unsigned char, 32> octets{};
    // A failed draw stops before any write, so an earlier token stays in place.
    if (!hasard_.remplir(octets.data(), octets.size())) return std::nullopt;
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string jeton;
    jeton.reserve(2 * octets.size());
    for (const unsigned char octet : octets) {
        // High half first: 0xA7 becomes "a7".
        jeton += chiffres[octet >> 4];
        jeton += chiffres[octet & 0x0F];
    }
    octets.fill(0);
    if (!ecrireTrousseau(Constantes::compte, jeton, libelleJeton)) return std::nullopt;
    return jeton;
}

std::optional<std::string> Trousseau::lireJeton() { return lireTrousseau(Constantes::compte); }

Trousseau::Lecture Trousseau::lectureJeton() { return lecture(Constantes::compte); }

bool Trousseau::effacerJeton() { return effacerTrousseau(Constantes::compte); }
