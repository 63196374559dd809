// Les membres partagés de Connexion qui ne dépendent pas du modèle : les six noms d'avis
// (rangés entiers, jamais assemblés), gardeLaMain et longueurCode. Connexion en hérite,
// si bien qu'on les lit comme Connexion::avisTicket ; les verbes qui répondent vite n'ont
// besoin que de cet en-tête.
#pragma once

struct NomsAvis {
    static constexpr const char* avisTicket = "fr.Norvane.Ormiane.Pavoix.ticket-consomme";
    static constexpr const char* avisFermer = "fr.Norvane.Ormiane.Pavoix.fermer";
    static constexpr const char* avisCodeRefuse = "fr.Norvane.Ormiane.Pavoix.code-refuse";
    static constexpr const char* avisEnrole = "fr.Norvane.Ormiane.Pavoix.enrole";
    static constexpr const char* avisInconnu = "fr.Norvane.Ormiane.Pavoix.inconnu";
    static constexpr const char* avisPret = "fr.Norvane.Ormiane.Pavoix.rideau-pret";

    // Posé une fois par l'orchestration du lancement avant l'ouverture de la carte.
    static inline bool gardeLaMain = false;
    static constexpr int longueurCode = 6;
};
