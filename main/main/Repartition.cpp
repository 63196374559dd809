#include "main/Verbes.h"

#include "Socle/Options.h"

namespace {
struct Entree {
    const char* nom;
    Verbe verbe;
};

constexpr Entree table[] = {
    {"etat", verbeEtat},         {"enroler", verbeEnroler},       {"code", verbeCode},
    {"code-refuse", verbeCodeRefuse}, {"prouver", verbeProuver}, {"essai", verbeEssai},
    {"rideau", verbeRideau},     {"reglages", verbeReglages},     {"refuser", verbeRefuser},
    {"fermer", verbeFermer},     {"lancer", verbeLancer},         {"apercu", verbeApercu},
    {"empreinte", verbeEmpreinte}, {"oublier", verbeOublier},     {"version", verbeVersion},
    {"maj", verbeMaj},
};
}  // namespace

Verbe trouverVerbe(std::string_view nom)
{
    for (const auto& entree : table) {
        if (entree.nom == nom) return entree.verbe;  // égalité exacte, casse comprise
    }
    return nullptr;
}

Reponse executer(const Options& options, Plateforme& plateforme)
{
    if (!options.verbe) return verbeLancer(options, plateforme);
    if (const Verbe verbe = trouverVerbe(*options.verbe)) return verbe(options, plateforme);
    return {"ERREUR commande", false};
}
