// Hachage : condensé SHA-256.
//
// sha256Hex(octets) : les 32 octets du condensé, chacun en deux chiffres hexadécimaux
// minuscules, sans séparateur (64 caractères).
#pragma once

#include <string>
#include <string_view>

class Hachage {
public:
    virtual ~Hachage() = default;
    virtual std::string sha256Hex(std::string_view octets) = 0;
};
