// CadreMiseAJourModule : le cadre de mise à jour servi par le module libpavoix-maj.so.
//
// Le module est ouvert au démarrage du contrôleur (jamais par un verbe qui répond) ; un
// module absent ou une demande inutilisable (pas de clé publique, version inconnue…) est un
// échec de démarrage. Les rappels du module arrivent sur son fil et sont remis au fil
// principal par la boucle. Une mise à jour prête est installée à la fin du processus
// (avantLaFin), donc aussi quand il finit par repondre() ou terminer().
#pragma once

#include "Plateforme/CadreMiseAJour.h"

class Boucle;
class InfoPaquet;

class CadreMiseAJourModule final : public CadreMiseAJour {
public:
    static constexpr const char* nomModule = "libpavoix-maj.so";

    CadreMiseAJourModule(Boucle& boucle, const InfoPaquet& info);

    std::string nom() const override;
    std::string domaine() const override;
    std::unique_ptr<ControleurMiseAJour> creerControleur(DelegueMiseAJour& delegue) override;

    // Le dossier privé où le moteur prépare : ${XDG_CACHE_HOME}/<service>/maj.
    static std::string dossierPreparation();

private:
    Boucle& boucle_;
    const InfoPaquet& info_;
};
