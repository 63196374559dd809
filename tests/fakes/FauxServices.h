// Faux services du modèle d'identification : session (mot de passe), sons, application,
// centre d'avis. Chacun note ce qu'on lui demande ; rien ne s'exécute hors de la boucle.
#pragma once

#include "Plateforme/Application.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/AvisRetenus.h"
#include "Plateforme/CentreAvis.h"
#include "Plateforme/Session.h"
#include "Plateforme/Sons.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// FausseSession : avec `motDePasse` posé, répond (texte == motDePasse) après `delai` secondes
// de la boucle ; sans lui, chaque vérification attend repondre(). Le rendu passe toujours par
// la boucle, comme un travail de fond rendu au fil principal.
class FausseSession final : public Session {
public:
    explicit FausseSession(Boucle& boucle) : boucle_(boucle) {}
    void verifier(TamponSecret motDePasse, Rendu rendu) override;

    // Répond à la plus ancienne vérification en attente ; false s'il n'y en a pas.
    bool repondre(bool accepte);
    size_t enAttente() const { return attente_.size(); }

    std::optional<std::string> motDePasse;
    double delai = 0.0;
    std::vector<std::string> recus;  // textes reçus (faux seulement : le vrai n'en garde rien)

private:
    Boucle& boucle_;
    std::vector<Rendu> attente_;
};

class FauxSons final : public Sons {
public:
    void reussite() override { joues.push_back("reussite"); }
    void refus() override { joues.push_back("refus"); }
    std::vector<std::string> joues;
};

// FausseApplication : le test fait prendre ou perdre le premier plan ; activer() est compté
// et, comme une vraie activation, ramène l'application au premier plan.
class FausseApplication final : public Application {
public:
    bool active() const override { return active_; }
    void activer() override;
    void surDevenueActive(std::function<void()> traitement) override { devenue_.push_back(std::move(traitement)); }
    void surQuitteActive(std::function<void()> traitement) override { quittee_.push_back(std::move(traitement)); }

    void devenirActive();
    void perdrePremierPlan();
    void poser(bool active) { active_ = active; }
    int activations = 0;
    size_t observateurs() const { return devenue_.size() + quittee_.size(); }

private:
    bool active_ = true;
    std::vector<std::function<void()>> devenue_;
    std::vector<std::function<void()>> quittee_;
};

// FauxCentreAvis : poster() note le nom et l'heure de la boucle, puis livre aux observateurs
// du nom par la boucle, comme un bus. Un nom retenu passe par AvisRetenus, comme le vrai
// centre ; borner() et liberer() notent la borne en cours (rien n'attend le faux bus).
class FauxCentreAvis final : public CentreAvis {
public:
    explicit FauxCentreAvis(Boucle& boucle) : boucle_(boucle) {}
    void poster(const std::string& nom) override;
    void observer(const std::string& nom, std::function<void()> traitement) override;
    void retenir(const std::string& nom) override;
    void borner(double secondes) override { borne = secondes; }
    void liberer() override { borne.reset(); }
    size_t observateurs(const std::string& nom) const;

    std::vector<std::string> postes;
    std::vector<double> heures;  // heure de la boucle à chaque avis posté
    std::vector<std::string> retenus;
    std::optional<double> borne;

private:
    Boucle& boucle_;
    std::multimap<std::string, std::function<void()>> observateurs_;
    AvisRetenus retenus_;
};
