// TrousseauMemoire : des ServicesTrousseau en mémoire pour les tests unitaires.
//
// Les éléments correspondent comme dans le vrai : mêmes attributs service et compte, ou
// même référence. Chaque opération peut être forcée à rendre un statut choisi (une fois
// ou toujours), en faisant ou non son effet (une écriture incertaine a pu se faire) ; les
// appels sont tous notés avec leur requête et la borne de temps en cours. Le temps n'est
// pas simulé : borner() est noté, rien n'expire.
#pragma once

#include "Plateforme/ServicesTrousseau.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TrousseauMemoire final : public ServicesTrousseau {
public:
    struct Element {
        std::string service, compte, libelle, donnees, reference;
    };
    struct Appel {
        std::string operation;  // "copier", "mettreAJour", "ajouter", "supprimer"
        Requete requete;
        std::optional<double> borne;  // la borne en cours, ou rien
    };
    // Un statut imposé à une opération : `fois` appels (négatif : tous). effet : l'opération
    // se fait quand même, puis rend le statut imposé.
    struct Force {
        int statut = StatutTrousseau::succes;
        int fois = 0;
        bool effet = false;
    };

    int copier(const Requete& requete, ElementCopie& resultat) override;
    int mettreAJour(const Requete& requete, std::string_view donnees) override;
    int ajouter(const Requete& requete, std::string_view donnees, const std::string& libelle) override;
    int supprimer(const Requete& requete) override;
    void borner(double secondes) override;
    void liberer() override;

    // Range un élément tel qu'un autre programme le ferait (valeur brute).
    void ranger(const std::string& compte, const std::string& donnees, const std::string& libelle = "externe",
                const std::string& service = "fr.Norvane.Ormiane.Pavoix");
    const Element* trouver(const std::string& compte) const;
    size_t nombre(const std::string& compte) const;
    std::vector<std::string> operations() const;

    std::vector<Element> elements;
    std::vector<Appel> appels;
    Force forceCopier, forceMettreAJour, forceAjouter, forceSupprimer;
    std::vector<double> bornes;  // chaque borner(), dans l'ordre
    std::optional<double> borne;  // la borne en cours
    // Exécuté au début de chaque supprimer() : simule un autre processus qui agit entre
    // la lecture et la suppression.
    std::function<void()> avantSupprimer;
    // Exécuté au début de chaque opération : le temps qu'elle prend, sur une boucle virtuelle.
    std::function<void()> avantChaqueAppel;

private:
    bool correspond(const Element& element, const Requete& requete) const;
    std::optional<int> force(Force& force);
    void noter(const char* operation, const Requete& requete);
    int compteur_ = 0;
};
