#include "main/Verbes.h"

#include <cstring>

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

Verbe trouverVerbe(const char* nom)
{
    for (const auto& entree : table) {
        if (std::strcmp(entree.nom, nom) == 0) return entree.verbe;  // égalité exacte, casse comprise
    }
    return nullptr;
}
