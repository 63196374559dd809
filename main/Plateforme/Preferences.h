// Preferences : les valeurs par défaut de l'utilisateur dans le domaine du lanceur.
//
// Contrat :
// - texte(cle) : le texte rangé sous la clé, ou rien quand la clé ne tient aucune valeur
//   (ce qui distingue une valeur absente d'une valeur rangée).
// - ecrire(cle, valeur) : range le texte ; garde toutes les autres clés ; écriture atomique.
//   Rend false sans rien changer quand le magasin ne peut être lu ou écrit, ou qu'un autre
//   processus le garde verrouillé au-delà d'une attente bornée (l'implantation le note au
//   journal) : jamais d'attente sans fin.
// Les lectures typées (nombre, booléen) suivent les règles des valeurs par défaut : voir
// Plateforme/Reglages.h.
#pragma once

#include <optional>
#include <string>

class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<std::string> texte(const std::string& cle) = 0;
    virtual bool ecrire(const std::string& cle, const std::string& valeur) = 0;
};
