// MiseAJour : le contrôleur de la vérification de mise à jour, délégué du cadre.
//
// - verifier() : démarre le cadre s'il ne l'est pas encore et lui demande une vérification
//   de fond ; n'agit qu'une fois par processus (tant que le contrôleur existe). Rend la main
//   aussitôt ; l'issue arrive par surFin.
// - surFin : reçoit l'issue : "a-jour", "prete " + version, "erreur flux-absent",
//   "erreur demarrage" ou "erreur " + description.
// - version(info) : version courte + " (" + build + ")", "?" pour ce qui manque.
#pragma once

#include "Plateforme/CadreMiseAJour.h"

#include <functional>
#include <memory>
#include <string>

class InfoPaquet;

class MiseAJour final : public DelegueMiseAJour {
public:
    MiseAJour(CadreMiseAJour& cadre, const InfoPaquet& info);

    static std::string version(const InfoPaquet& info);

    std::function<void(const std::string&)> surFin;

    void verifier();
    const ControleurMiseAJour* controleur() const { return controleur_.get(); }

    void valideTrouvee(const ElementMiseAJour& element) override;
    void aucuneTrouvee(const ErreurMiseAJour& erreur) override;
    bool installeraEnQuittant(const ElementMiseAJour& element, std::function<void()> installerMaintenant) override;
    void telechargementEchoue(const ElementMiseAJour& element, const ErreurMiseAJour& erreur) override;
    void cycleAbandonne(const ErreurMiseAJour& erreur) override;

private:
    void finir(const std::string& issue);

    CadreMiseAJour& cadre_;
    const InfoPaquet& info_;
    std::unique_ptr<ControleurMiseAJour> controleur_;
};

// Le texte de version d'une mise à jour : affichée + " (" + version + ")".
std::string texteVersion(const ElementMiseAJour& element);
