// FauxContextes : une fabrique de faux contextes d'authentification pour les tests du modèle.
//
// peutEvaluer répond `biometrie` (code `codeIndisponible` sinon). Chaque lecture (evaluer)
// prend la réponse suivante du script : (reconnu, code) après `delai` secondes de la boucle,
// un verdict déjà rendu par le capteur, qui arrive même si le contexte est invalidé entre-temps ;
// script vide, la lecture reste en attente, comme un capteur sans doigt, jusqu'à repondre()
// ou invalider() (-9). Toute réponse passe par la boucle (jamais pendant evaluer), une seule
// fois par lecture, même si le contexte a été détruit entre-temps.
//
// Comme le vrai contexte, une seconde lecture demandée avant la réponse de la première arrête
// celle-ci (-9) ; le contrat n'en permet qu'une à la fois : chevauchements() les compte.
#pragma once

#include "Plateforme/Boucle.h"
#include "Plateforme/ContexteAuth.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class FauxContextes {
public:
    struct Reponse {
        bool reconnu;
        int code;
        double delai = 0.0;
    };
    // Ce que le test sait d'un contexte créé.
    struct Trace {
        int numero = 0;
        bool invalide = false;
        bool detruit = false;
        int lectures = 0;
        int sansReponse = 0;     // lectures dont la réponse n'est pas encore livrée
        int chevauchements = 0;  // lectures demandées avant la réponse de la précédente
        std::vector<std::string> raisons;
        ContexteAuth::Reponse enAttente;  // lecture sans verdict encore
    };

    explicit FauxContextes(Boucle& boucle) : boucle_(boucle) {}

    std::unique_ptr<ContexteAuth> creer();

    // Répond à la lecture en attente du dernier contexte qui en a une ; false s'il n'y en a pas.
    bool repondre(bool reconnu, int code);
    // Lectures lancées, tous contextes confondus.
    int lectures() const;
    int lecturesEnAttente() const;
    int chevauchements() const;
    const Trace& trace(size_t i) const { return *traces_.at(i); }
    size_t nombre() const { return traces_.size(); }
    const Trace& dernier() const { return *traces_.back(); }

    bool biometrie = true;
    int codeIndisponible = CodesAuth::biometrieIndisponible;
    std::deque<Reponse> script;

private:
    class Contexte;
    void livrer(const std::shared_ptr<Trace>& trace, bool reconnu, int code, double delai);

    Boucle& boucle_;
    std::vector<std::shared_ptr<Trace>> traces_;
};
