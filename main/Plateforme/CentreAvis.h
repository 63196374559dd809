// CentreAvis : les avis de la session entre les processus du lanceur et la solution.
//
// Contrat :
// - poster(nom) : diffuse le nom (complet, "fr.Norvane.Ormiane.Pavoix.…") à tous les
//   processus de la session, sans objet ni données, livré aussitôt. Un avis sans
//   observateur est perdu. Ne bloque pas ; sans bus de session, l'avis est perdu.
// - observer(nom, f) : f s'exécute sur le fil principal à chaque avis de ce nom, quelles
//   que soient les données jointes. L'observateur n'est jamais retiré.
// - retenir(nom) : écoute ce nom dès maintenant (rend la main quand l'écoute est en place),
//   avant qu'aucun observateur n'existe ; un avis arrivé avant le premier observer(nom, f)
//   est gardé et remis à f, sur le fil principal, une fois f inscrit (jamais pendant
//   l'appel). Les avis suivants vont aux observateurs comme d'habitude.
// - borner(secondes) : ce que les avis demandent encore au bus (la connexion, l'envoi avant
//   la fin du processus) tient dans `secondes` à compter de maintenant, jusqu'à liberer() ;
//   l'échéance passée, un avis posté est perdu sans attente. Un verbe qui répond partage
//   ainsi un seul temps entre le trousseau et ses avis.
#pragma once

#include <functional>
#include <string>

class CentreAvis {
public:
    virtual ~CentreAvis() = default;
    virtual void poster(const std::string& nom) = 0;
    virtual void observer(const std::string& nom, std::function<void()> traitement) = 0;
    virtual void retenir(const std::string& nom) = 0;
    virtual void borner(double secondes) = 0;
    virtual void liberer() = 0;
};
