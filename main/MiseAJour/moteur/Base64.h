// Décodage base64 strict (alphabet standard, remplissage exact) d'un nombre d'octets connu :
// rien si le texte n'est pas exactement l'encodage de `octets` octets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> decoderBase64(std::string_view texte, size_t octets);
