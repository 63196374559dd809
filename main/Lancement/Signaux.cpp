#include "Lancement/Signaux.h"

#include "Socle/NomsAvis.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/CentreAvis.h"
#include "Trousseau/Trousseau.h"
#include "Socle/Journal.h"
#include "Plateforme/Reglages.h"

#include <string_view>

namespace Signaux {

void diffuser(Contexte& c, const std::string& nom, double pause)
{
    c.avis.poster(nom);
    c.boucle.tournerPendant(pause);
}

void prevenir(Contexte& c, const std::string& nom) { diffuser(c, nom, pausePrevenir); }

Reponse enroler(Contexte& c, Trousseau& trousseau, Preferences& preferences, const std::optional<std::string>& prenom)
{
    const auto jeton = trousseau.creerJeton();
    if (!jeton) return {"ERREUR trousseau", false};
    Reglages::retenirPrenom(preferences, prenom);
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
    const auto charge = trousseau.prendreTicket();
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
    if (!trousseau.lireJeton()) return Reponse{"ERREUR absent", false};
    Reglages::retenirPrenom(preferences, prenom);
    const auto charge = trousseau.prendreTicket();
    if (!charge) return std::nullopt;
    diffuser(c, NomsAvis::avisTicket, pauseProuver);
    noter("ticket « " + (charge->starts_with("code:") ? std::string("code:") : *charge) + " » du lanceur");
    if (*charge != "ok") return Reponse{"ERREUR annule", false};
    const auto jeton = trousseau.lireJeton();
    if (!jeton) return Reponse{"ERREUR absent", false};
    return Reponse{"OK " + *jeton, true};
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
