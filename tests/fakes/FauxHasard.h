// FauxHasard, FauxHachage : le hasard et le condensé de la couture, sans le système.
//
// - FauxHasard : sans tirage posé, une suite pseudo-aléatoire fixe (splitmix64, graine
//   réglable) : deux remplissages ne rendent jamais les mêmes octets. Avec un tirage posé,
//   c'est lui qui remplit (et peut échouer). `appels` compte les remplissages.
// - FauxHachage : "sha256(" + octets + ")", pour voir ce qui a été condensé ; jamais le vrai
//   condensé (les vecteurs connus sont essayés sur HachageGlib).
#pragma once

#include "Plateforme/Hachage.h"
#include "Plateforme/Hasard.h"

#include <cstdint>
#include <functional>

class FauxHasard final : public Hasard {
public:
    std::function<bool(unsigned char*, std::size_t)> tirage;
    std::uint64_t etat = 0x5eed;
    int appels = 0;

    bool remplir(unsigned char* tampon, std::size_t taille) override;
};

class FauxHachage final : public Hachage {
public:
    std::string sha256Hex(std::string_view octets) override;
};
