#include "Lancement/Signaux.h"

#include "Plateforme/Boucle.h"
#include "Plateforme/CentreAvis.h"
#include "Plateforme/Reglages.h"
#include "Socle/Journal.h"
#include "Socle/NomsAvis.h"
#include "Trousseau/Trousseau.h"

#include <string_view>

namespace Signaux {

void diffuser(Contexte& c, const std::string& nom, double pause)
{
    c.avis.poster(nom);
    c.boucle.tournerPendant(pause);
}

void prevenir(Contexte& c, const std::string& nom) { diffuser(c, nom, pausePrevenir); }

namespace {
// Le prénom n'est écrit que s'il reste au verbe le temps de l'écrire (le verrou des
// préférences peut faire attendre) ; sinon, comme après une écriture manquée, le verbe va
// sans lui. `fin` : l'instant où le temps du verbe est écoulé.
void retenirPrenom(Contexte& c, Preferences& preferences, const std::optional<std::string>& prenom, double fin)
{
    if (!prenom || prenom->empty()) return;
    if (fin - c.boucle.maintenant() < tempsPrenom) {
        noter("prénom non enregistré : temps du verbe écoulé");
        return;
    }
    Reglages::retenirPrenom(preferences, prenom);
}
}  // namespace

Reponse enroler(Contexte& c, Trousseau& trousseau, Preferences& preferences, const std::optional<std::string>& prenom)
{
    const double fin = c.boucle.maintenant() + Trousseau::tempsVerbe;
    std::optional<std::string> jeton;
    {
        Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
        jeton = trousseau.creerJeton();
    }
    // Le jeton d'abord : si le trousseau échoue, ni lui ni le prénom n'ont changé.
    if (!jeton) return {"ERREUR trousseau", false};
    retenirPrenom(c, preferences, prenom, fin);
    prevenir(c, NomsAvis::avisEnrole);
    return {"OK " + *jeton, true};
}

std::optional<std::string> chiffresDuCode(const std::string& charge)
{
    static constexpr std::string_view prefixe = "code:";
    if (charge.size() != prefixe.size() + NomsAvis::longueurCode || !charge.starts_with(prefixe))
        return std::nullopt;
    const std::string chiffres = charge.substr(prefixe.size());
    for (const char c : chiffres) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return chiffres;
}

Reponse code(Contexte& c, Trousseau& trousseau)
{
    std::optional<std::string> charge;
    {
        Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
        charge = trousseau.prendreTicket();
    }
    if (const auto chiffres = charge ? chiffresDuCode(*charge) : std::nullopt) {
        prevenir(c, NomsAvis::avisTicket);
        noter("code d'enrôlement remis à Ormiane");  // jamais les chiffres
        return {"OK " + *chiffres, true};
    }
    prevenir(c, NomsAvis::avisInconnu);
    return {"ERREUR absent", false};
}

std::optional<Reponse> prouverParTicket(Contexte& c, Trousseau& trousseau, Preferences& preferences,
                                        const std::optional<std::string>& prenom)
{
    const double fin = c.boucle.maintenant() + Trousseau::tempsVerbe;
    Trousseau::Seance seance(trousseau, Trousseau::tempsVerbe);
    const auto jeton = trousseau.lectureJeton();
    // Un trousseau qui ne répond pas ne dit pas que le jeton manque.
    if (jeton.echec) return Reponse{"ERREUR trousseau", false};
    if (!jeton.texte) return Reponse{"ERREUR absent", false};
    retenirPrenom(c, preferences, prenom, fin);
    const auto charge = trousseau.prendreTicket();
    if (!charge) return std::nullopt;
    diffuser(c, NomsAvis::avisTicket, pauseProuver);
    noter("ticket « " + (charge->starts_with("code:") ? std::string("code:") : *charge) + " » du lanceur");
    if (*charge != "ok") return Reponse{"ERREUR annule", false};
    const auto relu = trousseau.lectureJeton();
    // Le ticket est pris : une relecture restée sans réponse rend le jeton lu au début.
    if (relu.echec) return Reponse{"OK " + *jeton.texte, true};
    if (!relu.texte) return Reponse{"ERREUR absent", false};
    return Reponse{"OK " + *relu.texte, true};
}

Reponse codeRefuse(Contexte& c)
{
    prevenir(c, NomsAvis::avisCodeRefuse);
    return {"OK", true};
}

Reponse fermer(Contexte& c)
{
    diffuser(c, NomsAvis::avisFermer, pauseFermer);
    return {"OK", true};
}

}  // namespace Signaux
