// Moteur : une vérification complète, synchrone (le module la fait tourner sur son fil).
//
// Lit le flux, choisit la publication la plus récente, la télécharge dans un dossier privé
// de préparation, vérifie sa longueur et sa signature, l'extrait et contrôle que l'archive
// est bien de la version annoncée. Ce qui échoue n'est jamais préparé : le dossier est retiré.
#pragma once

#include "MiseAJour/moteur/Flux.h"

#include <functional>
#include <optional>
#include <string>

struct PavoixMajDemande;

namespace Moteur {
inline constexpr long delaiFlux = 15;
inline constexpr long delaiArchive = 90;

struct Demande {
    std::string adresseFlux;
    std::string clePublique;  // 32 octets bruts
    std::string versionCourante;
    std::string dossierPreparation;
};

// Une description dit la cause, sans redire l'échec : le programme l'écrit déjà entre
// « téléchargement échoué ( » ou « abandonnée ( » et « ) », et la répond après « ERREUR ».
struct Rappels {
    std::function<void(const std::string&)> noter;
    std::function<void(const Flux::Publication&)> trouvee;
    std::function<void(long, const std::string&)> aucune;
    std::function<void(const Flux::Publication&, const std::string& dossier)> prete;
    std::function<void(const Flux::Publication&, long, const std::string&)> echecTelechargement;
    std::function<void(long, const std::string&)> abandon;
};

// La demande décodée, ou la raison pour laquelle elle ne peut servir.
std::optional<Demande> valider(const PavoixMajDemande* demande, std::string& erreur);

void verifier(const Demande& demande, const Rappels& rappels);
}  // namespace Moteur
