// ServicesTrousseau : les éléments « mot de passe générique » du trousseau de l'utilisateur.
//
// Une requête est un dictionnaire attribut → valeur. Les clés :
// - classe : toujours motDePasseGenerique (toute autre valeur rend `parametre`) ;
// - service, compte : les attributs de l'élément ; un élément correspond quand il porte
//   exactement ces valeurs (ses autres attributs éventuels ne comptent pas) ;
// - reference : facultative, la référence rendue par copier() ; l'opération ne porte
//   alors que sur cet élément-là (absent ou disparu : introuvable).
//
// Contrat, chaque opération rendant un statut :
// - copier(requete, resultat) : le premier élément correspondant ; resultat reçoit sa
//   valeur (octets bruts) et sa référence. 0, ou introuvable quand rien ne correspond.
// - mettreAJour(requete, donnees) : remplace la valeur de chaque élément correspondant ;
//   le libellé et les attributs restent. 0, ou introuvable quand rien ne correspond.
// - ajouter(requete, donnees, libelle) : crée un élément portant les attributs de la
//   requête (service, compte, rien d'autre), la valeur et le libellé. 0 ou un échec.
// - supprimer(requete) : supprime chaque élément correspondant. 0 quand cet appel en a
//   supprimé au moins un ; introuvable quand rien ne correspondait, ou quand un autre
//   processus les a supprimés entre-temps (deux appels concurrents sur un même élément :
//   un seul rend 0).
// - incertain (écritures seulement : mettreAJour, ajouter, supprimer) : l'appel est parti
//   mais sa réponse n'est pas venue à temps ; le changement a pu se faire ou non. L'appelant
//   le découvre en relisant (copier), dans le temps qui reste.
// Tout autre statut est un échec ; les valeurs ci-dessous ne servent qu'au diagnostic.
// Aucune opération ne demande quoi que ce soit à l'utilisateur (pas de déverrouillage) et
// chacune répond en quelques secondes au plus, même sans bus, sans service ou devant un
// trousseau verrouillé.
//
// Temps :
// - sans borne, chaque opération a son propre délai ;
// - borner(secondes) : les opérations qui suivent partagent une seule échéance, dans
//   `secondes` à compter de maintenant, jusqu'à liberer() (pas d'imbrication). Passée
//   l'échéance, toute opération échoue aussitôt (indisponible).
// - une écriture ne part que si le temps restant couvre sa réponse, à l'allure constatée du
//   service ; sinon elle rend indisponible sans rien changer. Quand le temps le permet, elle
//   garde de quoi relire après une réponse qui tarde.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace AttributTrousseau {
inline constexpr const char* classe = "classe";
inline constexpr const char* service = "service";
inline constexpr const char* compte = "compte";
inline constexpr const char* reference = "reference";
inline constexpr const char* motDePasseGenerique = "mot-de-passe-generique";
}  // namespace AttributTrousseau

namespace StatutTrousseau {
inline constexpr int succes = 0;
inline constexpr int introuvable = -25300;
inline constexpr int parametre = -50;
inline constexpr int indisponible = -25291;  // pas de bus, pas de service, délai dépassé
inline constexpr int verrouille = -25308;    // il faudrait déverrouiller : on ne le demande pas
inline constexpr int echec = -2070;          // toute autre erreur du service
inline constexpr int incertain = -25318;     // écriture partie, réponse pas venue à temps
}  // namespace StatutTrousseau

using Requete = std::map<std::string, std::string>;

struct ElementCopie {
    std::optional<std::string> donnees;
    std::string reference;
};

class ServicesTrousseau {
public:
    virtual ~ServicesTrousseau() = default;
    virtual int copier(const Requete& requete, ElementCopie& resultat) = 0;
    virtual int mettreAJour(const Requete& requete, std::string_view donnees) = 0;
    virtual int ajouter(const Requete& requete, std::string_view donnees, const std::string& libelle) = 0;
    virtual int supprimer(const Requete& requete) = 0;
    virtual void borner(double secondes) = 0;
    virtual void liberer() = 0;
};
