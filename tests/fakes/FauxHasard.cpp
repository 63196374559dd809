/*
 * Fills buffers from a test callback or a repeatable sequence, and replaces hashing with readable
 * text.
 */
#include "fakes/FauxHasard.h"

bool FauxHasard::remplir(unsigned char* tampon, std::size_t taille)
{
    ++appels;
    if (tirage) return tirage(tampon, taille);
    for (std::size_t i = 0; i < taille; ++i) {
        // The state moves on once per byte, so a later fill continues the sequence.
        std::uint64_t z = (etat += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        tampon[i] = static_cast<unsigned char>(z ^ (z >> 31));
    }
    return true;
}

std::string FauxHachage::sha256Hex(std::string_view octets) { return "sha256(" + std::string(octets) + ")"; }
