// Vérification d'une signature Ed25519 (OpenSSL) : `cle` fait 32 octets bruts, `signature`
// 64 ; true seulement si la signature est celle de `donnees` par cette clé.
#pragma once

#include <cstddef>
#include <string_view>

bool signatureValide(const unsigned char* donnees, size_t taille, std::string_view signature, std::string_view cle);
