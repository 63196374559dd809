// Observable : une propriété du modèle que les vues observent.
//
// Chaque écriture avertit les observateurs du modèle AVANT de ranger la nouvelle valeur
// (l'observateur lit encore l'ancienne) ; les écritures ne sont pas dédoublonnées. Lecture :
// `modele.etat()`. Écriture : `modele.etat = Etat::succes()` quand la propriété est
// publique en écriture ; sinon seul le modèle l'écrit.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class Connexion;

// Les propriétés observables, dans l'ordre de leur déclaration.
enum class Propriete { etat, tentative, secousses, depart, enPause, biometrie, prenom, chiffres, etape };

// La liste des observateurs d'un modèle.
class Observateurs {
public:
    using Observateur = std::function<void(Propriete)>;

    // Tant que l'abonnement vit, l'observateur est averti ; le détruire le retire.
    class Abonnement {
    public:
        Abonnement() = default;
        Abonnement(Abonnement&&) noexcept = default;
        Abonnement& operator=(Abonnement&& autre) noexcept
        {
            if (this != &autre) {
                retirer();
                liste_ = std::move(autre.liste_);
                numero_ = autre.numero_;
            }
            return *this;
        }
        ~Abonnement() { retirer(); }

    private:
        friend class Observateurs;
        Abonnement(std::weak_ptr<std::map<std::uint64_t, Observateur>> liste, std::uint64_t numero)
            : liste_(std::move(liste)), numero_(numero) {}
        void retirer()
        {
            if (auto liste = liste_.lock()) liste->erase(numero_);
            liste_.reset();
        }
        std::weak_ptr<std::map<std::uint64_t, Observateur>> liste_;
        std::uint64_t numero_ = 0;
    };

    [[nodiscard]] Abonnement ajouter(Observateur observateur)
    {
        const std::uint64_t numero = suivant_++;
        liste_->emplace(numero, std::move(observateur));
        return Abonnement(liste_, numero);
    }

    void avertir(Propriete propriete) const
    {
        // Copie : un observateur peut s'abonner ou se retirer pendant l'avertissement.
        const auto copie = *liste_;
        for (const auto& [numero, observateur] : copie)
            if (liste_->count(numero)) observateur(propriete);
    }

private:
    std::shared_ptr<std::map<std::uint64_t, Observateur>> liste_ =
        std::make_shared<std::map<std::uint64_t, Observateur>>();
    std::uint64_t suivant_ = 1;
};

template <typename T, bool EcriturePublique>
class Observable {
public:
    Observable(const Observateurs& observateurs, Propriete propriete, T initiale)
        : observateurs_(observateurs), propriete_(propriete), valeur_(std::move(initiale)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& operator()() const { return valeur_; }

    Observable& operator=(T valeur)
        requires EcriturePublique
    {
        ecrire(std::move(valeur));
        return *this;
    }

private:
    friend class Connexion;

    void ecrire(T valeur)
    {
        observateurs_.avertir(propriete_);
        T avant = std::exchange(valeur_, std::move(valeur));
        if (apresEcriture_) apresEcriture_(avant);
    }

    const Observateurs& observateurs_;
    Propriete propriete_;
    T valeur_;
    std::function<void(const T& avant)> apresEcriture_;  // filtre des chiffres
};
