// Trousseau : les enregistrements du lanceur (un élément par compte, tous sous le service
// du lanceur), le jeton de l'appareil et le ticket.
//
// Enregistrements :
// - requete(compte) : classe, service et compte, rien d'autre.
// - lireTrousseau(compte) : le texte, ou rien (échec, valeur vide, "-", UTF-8 invalide).
// - ecrireTrousseau(compte, valeur, libelle) : mise à jour d'abord ; ajout (avec le
//   libellé) seulement quand rien n'a été trouvé. true quand la valeur est rangée.
// - effacerTrousseau(compte) : suppression ; sur tout autre échec que « introuvable »,
//   la valeur devient "-". true quand l'enregistrement ne se lit plus.
//
// Jeton et ticket :
// - creerJeton() : 32 octets aléatoires en 64 chiffres hexadécimaux minuscules, rangés sous
//   "jeton-appareil" ; rien si le hasard ou l'écriture échoue (l'ancien jeton reste).
// - lireJeton(), effacerJeton().
// - poserTicket(charge) : "charge secondes" (secondes entières depuis 1970, tronquées) ;
//   l'échec de l'écriture n'est pas signalé.
// - prendreTicket() : la charge d'un ticket valide (deux morceaux séparés par des blancs,
//   |maintenant − heure| ≤ 120 s), ou rien. Le ticket lu est consommé quoi qu'il contienne.
//   La prise est atomique entre processus : seul celui dont la suppression a effectivement
//   retiré l'élément lu reçoit la charge ; les autres ne reçoivent rien.
#pragma once

#include "Plateforme/ServicesTrousseau.h"

class Hasard;

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class Trousseau {
public:
    using Horloge = std::function<double()>;  // secondes depuis 1970

    static constexpr const char* libelleJeton = "Ormiane — jeton de cet appareil";
    static constexpr const char* libelleTicket = "Ormiane — identification en cours";

    // Sans horloge : celle du système.
    Trousseau(ServicesTrousseau& services, Hasard& hasard, Horloge horloge = {});

    static Requete requete(const std::string& compte);
    std::optional<std::string> lireTrousseau(const std::string& compte);
    bool ecrireTrousseau(const std::string& compte, const std::string& valeur, const std::string& libelle);
    bool effacerTrousseau(const std::string& compte);

    std::optional<std::string> creerJeton();
    std::optional<std::string> lireJeton();
    bool effacerJeton();
    void poserTicket(const std::string& charge);
    std::optional<std::string> prendreTicket();

private:
    // Le texte lu et la référence de l'élément qui le portait.
    std::optional<std::string> lire(const std::string& compte, std::string* reference);

    ServicesTrousseau& services_;
    Hasard& hasard_;
    Horloge horloge_;
};

// Un texte UTF-8 bien formé (ni forme trop longue, ni demi-code de substitution, ni
// point de code au-delà de U+10FFFF).
bool estUtf8(const std::string& octets);
