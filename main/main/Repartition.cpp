#include "main/Verbes.h"

#include "Plateforme/CentreAvis.h"
#include "Plateforme/Plateforme.h"
#include "Socle/Options.h"
#include "Trousseau/Trousseau.h"

namespace {
struct Entree {
    const char* nom;
    Verbe verbe;
    // Un verbe qui répond : un seul temps pour tout (trousseau et avis), sa réponse part
    // avant 5 s quoi que fassent les services. prouver le rend s'il montre la carte.
    bool repond;
};

constexpr Entree table[] = {
    {"etat", verbeEtat, true},
    {"enroler", verbeEnroler, true},
    {"code", verbeCode, true},
    {"code-refuse", verbeCodeRefuse, true},
    {"prouver", verbeProuver, true},
    {"essai", verbeEssai, false},
    {"rideau", verbeRideau, false},
    {"reglages", verbeReglages, true},
    {"refuser", verbeRefuser, true},
    {"fermer", verbeFermer, true},
    {"lancer", verbeLancer, false},
    {"apercu", verbeApercu, true},
    {"empreinte", verbeEmpreinte, true},
    {"oublier", verbeOublier, true},
    {"version", verbeVersion, true},
    {"maj", verbeMaj, false},
};

const Entree* trouverEntree(std::string_view nom)
{
    for (const auto& entree : table) {
        if (entree.nom == nom) return &entree;  // égalité exacte, casse comprise
    }
    return nullptr;
}
}  // namespace

Verbe trouverVerbe(std::string_view nom)
{
    const Entree* entree = trouverEntree(nom);
    return entree ? entree->verbe : nullptr;
}

Reponse executer(const Options& options, Plateforme& plateforme)
{
    if (!options.verbe) return verbeLancer(options, plateforme);
    const Entree* entree = trouverEntree(*options.verbe);
    if (!entree) return {"ERREUR commande", false};
    // Le même temps que la séance du trousseau, pris juste avant elle : quand le trousseau a
    // tout pris, un avis n'attend plus le bus.
    if (entree->repond) plateforme.avis().borner(Trousseau::tempsVerbe);
    return entree->verbe(options, plateforme);
}
