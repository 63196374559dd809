// Trousseau : les enregistrements du lanceur (un élément par compte, tous sous le service
// du lanceur), le jeton de l'appareil et le ticket.
//
// Enregistrements :
// - requete(compte) : classe, service et compte, rien d'autre.
// - lireTrousseau(compte) : le texte, ou rien (échec, valeur vide, "-", UTF-8 invalide).
// - lecture(compte) : la même lecture, qui distingue en plus un trousseau qui n'a pas pu
//   répondre (echec) de l'absence.
// - ecrireTrousseau(compte, valeur, libelle) : mise à jour d'abord ; ajout (avec le
//   libellé) seulement quand rien n'a été trouvé. true quand la valeur est rangée.
// - effacerTrousseau(compte) : suppression ; sur tout autre échec que « introuvable »,
//   la valeur devient "-". true quand l'enregistrement ne se lit plus.
// Une écriture (ou suppression) à l'issue incertaine est relue avant de conclure : la valeur
// écrite en place, écrite ; autre chose ou rien, pas écrite (une suppression : plus rien qui
// se lise, faite). Si la relecture échoue aussi, l'écriture est tenue pour faite (l'appel est
// parti vers un service vivant), avec une ligne de journal.
//
// Temps : un verbe ouvre une Seance de tempsVerbe ; tout son travail du trousseau partage
// alors une seule échéance, et la réponse part avant 5 s quoi que fasse le trousseau.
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

    // Ce qu'un verbe accorde au trousseau, tout compris : avec la dernière attente annulée
    // (0,2 s) et la pause d'un avis (0,12 s au plus), sa réponse part avant 5 s.
    static constexpr double tempsVerbe = 4.4;

    // Pendant sa vie, toutes les opérations partagent une échéance, dans `secondes`.
    class Seance {
    public:
        Seance(Trousseau& trousseau, double secondes);
        ~Seance();
        Seance(const Seance&) = delete;
        Seance& operator=(const Seance&) = delete;

    private:
        ServicesTrousseau& services_;
    };

    struct Lecture {
        std::optional<std::string> texte;
        bool echec = false;  // le trousseau n'a pu dire ni oui ni non (texte vide)
    };

    // Sans horloge : celle du système.
    Trousseau(ServicesTrousseau& services, Hasard& hasard, Horloge horloge = {});

    static Requete requete(const std::string& compte);
    std::optional<std::string> lireTrousseau(const std::string& compte);
    Lecture lecture(const std::string& compte);
    bool ecrireTrousseau(const std::string& compte, const std::string& valeur, const std::string& libelle);
    bool effacerTrousseau(const std::string& compte);

    std::optional<std::string> creerJeton();
    std::optional<std::string> lireJeton();
    Lecture lectureJeton();
    bool effacerJeton();
    void poserTicket(const std::string& charge);
    std::optional<std::string> prendreTicket();

private:
    // Le texte lu et la référence de l'élément qui le portait.
    Lecture lire(const std::string& compte, std::string* reference);
    // Après une écriture à l'issue incertaine : la valeur est-elle en place ?
    bool relireEcriture(const std::string& compte, const std::string& valeur);
    // Après une suppression ou un écrasement incertain : l'enregistrement ne se lit-il plus ?
    bool relireEffacement(const std::string& compte);

    ServicesTrousseau& services_;
    Hasard& hasard_;
    Horloge horloge_;
};

// Un texte UTF-8 bien formé (ni forme trop longue, ni demi-code de substitution, ni
// point de code au-delà de U+10FFFF).
bool estUtf8(const std::string& octets);
