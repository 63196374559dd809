/*
 * Reads and writes one map. Refused attempts are counted too, and an absent key differs from a
 * stored empty text.
 */
#include "fakes/PreferencesMemoire.h"

std::optional<std::string> PreferencesMemoire::texte(const std::string& cle)
{
    const auto trouve = valeurs.find(cle);
    if (trouve == valeurs.end()) return std::nullopt;
    return trouve->second;
}

bool PreferencesMemoire::ecrire(const std::string& cle, const std::string& valeur)
{
    ++ecritures;
    if (refuse) return false;
    valeurs[cle] = valeur;
    return true;
}
