// Etat : l'état de l'identification que la carte affiche.
//
// Deux états sont égaux quand ils ont le même cas et le même message. saisie et code portent
// un message facultatif (l'erreur à montrer à la place du titre), echec toujours un message
// (le titre) ; les autres cas n'en portent jamais : on les construit par les fonctions
// ci-dessous, qui tiennent cette règle.
#pragma once

#include <optional>
#include <string>

struct Etat {
    enum class Cas { saisie, code, echec, attente, verification, succes, ouverture };

    Cas cas = Cas::attente;
    std::optional<std::string> message;

    static Etat saisie(std::optional<std::string> message = std::nullopt) { return {Cas::saisie, std::move(message)}; }
    static Etat code(std::optional<std::string> message = std::nullopt) { return {Cas::code, std::move(message)}; }
    static Etat echec(std::string message) { return {Cas::echec, std::move(message)}; }
    static Etat attente() { return {Cas::attente, std::nullopt}; }
    static Etat verification() { return {Cas::verification, std::nullopt}; }
    static Etat succes() { return {Cas::succes, std::nullopt}; }
    static Etat ouverture() { return {Cas::ouverture, std::nullopt}; }

    // Même cas, quel que soit le message.
    bool est(Cas c) const { return cas == c; }

    bool operator==(const Etat&) const = default;
};

// Le nom du cas, tel qu'on l'écrit ("saisie", "code"…).
constexpr const char* nomCas(Etat::Cas cas)
{
    switch (cas) {
    case Etat::Cas::saisie: return "saisie";
    case Etat::Cas::code: return "code";
    case Etat::Cas::echec: return "echec";
    case Etat::Cas::attente: return "attente";
    case Etat::Cas::verification: return "verification";
    case Etat::Cas::succes: return "succes";
    case Etat::Cas::ouverture: return "ouverture";
    }
    return "?";
}
