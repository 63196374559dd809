// Flux de mise à jour : un petit document XML qui liste les publications.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <flux>
//     <publication version="2" affichee="1.1.0" adresse="pavoix-1.1.0-2.tar.gz"
//                  longueur="1234567" signature="(base64 de la signature Ed25519)"/>
//   </flux>
//
// - version : comparée à CFBundleVersion ; affichee : CFBundleShortVersionString de la
//   publication ; adresse : celle de l'archive, absolue ou relative à celle du flux ;
//   longueur : taille exacte de l'archive en octets ; signature : Ed25519 de l'archive.
// - lireFlux : la racine doit être <flux> ; chaque <publication> directement sous elle doit
//   porter les cinq attributs, valides ; les autres éléments et attributs sont ignorés.
//   Rend les publications dans l'ordre du document, ou une description de l'erreur.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Flux {
inline constexpr size_t tailleMaximale = 1 << 20;
inline constexpr size_t publicationsMaximales = 1000;
inline constexpr std::uint64_t longueurMaximale = std::uint64_t{256} << 20;

struct Publication {
    std::string version;
    std::string affichee;
    std::string adresse;
    std::uint64_t longueur = 0;
    std::string signature;  // 64 octets bruts
};

std::variant<std::vector<Publication>, std::string> lireFlux(std::string_view xml);

// La publication la plus récente strictement plus récente que `courante` (la première à
// version égale) ; nullptr s'il n'y en a pas.
const Publication* plusRecente(const std::vector<Publication>& publications, std::string_view courante);
}  // namespace Flux
