// CentreAvis : les avis de la session entre les processus du lanceur et la solution.
//
// Contrat :
// - poster(nom) : diffuse le nom (complet, "fr.Norvane.Ormiane.Pavoix.…") à tous les
//   processus de la session, sans objet ni données, livré aussitôt. Un avis sans
//   observateur est perdu. Ne bloque pas ; sans bus de session, l'avis est perdu.
// - observer(nom, f) : f s'exécute sur le fil principal à chaque avis de ce nom, quelles
//   que soient les données jointes. L'observateur n'est jamais retiré.
#pragma once

#include <functional>
#include <string>

class CentreAvis {
public:
    virtual ~CentreAvis() = default;
    virtual void poster(const std::string& nom) = 0;
    virtual void observer(const std::string& nom, std::function<void()> traitement) = 0;
};
