// TrousseauSecret : ServicesTrousseau sur l'API Secret Service du bus de session
// (gnome-keyring, KWallet, KeePassXC…).
//
// Les appels passent par GDBus, sur un contexte privé et avec une échéance par opération
// (ou commune, sous borner()) : rien ne bloque au-delà, même sans bus, sans service, ou
// devant un service muet. Chaque réponse mesure l'allure du service ; une écriture ne part
// que si l'échéance laisse le temps de sa réponse, et n'attend celle-ci que jusqu'à
// l'échéance moins le temps d'une relecture quand il en reste (au-delà : incertain). La session
// chiffrée (ChiffreSession : échange de clés, chiffrement des valeurs sur le bus) ne coûte
// qu'OpenSession, n'est ouverte que lorsqu'une valeur doit passer et se ferme à liberer().
// Un service qui refuse la session chiffrée (NotSupported : il n'offre que "plain") est
// refusé : statut echec pour toute opération qui ferait passer une valeur, une seule ligne de
// journal (jamais la valeur) ; la session en clair n'est jamais demandée. Une réponse
// d'ouverture mal formée ou une clé publique hors bornes, une valeur qui ne se déchiffre pas
// (bourrage faux) : echec.
//
// Correspondances : un élément de l'API porte les attributs "service" et "account" ; la
// référence d'un élément est son chemin d'objet ; un élément d'une collection verrouillée
// n'est jamais déverrouillé (statut verrouille) ; un ajout va dans la collection par défaut.
#pragma once

#include "Plateforme/ServicesTrousseau.h"

#include <memory>

class TrousseauSecret final : public ServicesTrousseau {
public:
    // delai : secondes accordées à une opération de bout en bout, hors borner().
    explicit TrousseauSecret(double delai = 3.0);
    ~TrousseauSecret() override;

    int copier(const Requete& requete, ElementCopie& resultat) override;
    int mettreAJour(const Requete& requete, std::string_view donnees) override;
    int ajouter(const Requete& requete, std::string_view donnees, const std::string& libelle) override;
    int supprimer(const Requete& requete) override;
    void borner(double secondes) override;
    void liberer() override;

    struct Liaison;

private:
    std::unique_ptr<Liaison> liaison_;
};
