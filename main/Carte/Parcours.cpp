/*
 * Picks the key that takes keyboard focus, on a Tab step or after a new reading, by searching the
 * given order; nothing is stored, so the caller keeps the result.
 */
#include "Carte/Parcours.h"

#include <algorithm>

std::optional<std::string> suivant(const Ordre& ordre, const std::optional<std::string>& focus, bool arriere)
{
    if (ordre.empty()) return std::nullopt;
    const auto n = static_cast<long>(ordre.size());
    const auto ici = focus ? std::find(ordre.begin(), ordre.end(), *focus) : ordre.end();
    if (ici == ordre.end()) return arriere ? ordre.back() : ordre.front();
    const long i = ici - ordre.begin();
    // C++ remainders keep the sign, hence the added n: going back from index 0 with n = 3, -1
    // becomes 2.
    return ordre[static_cast<size_t>(((arriere ? i - 1 : i + 1) % n + n) % n)];
}

std::optional<std::string> focusApres(const Ordre& ordre, const std::optional<std::string>& focus, bool nouvellePage,
                                      const std::optional<std::string>& champ, bool clavier)
{
    const auto present = [&](const std::string& cle) { return std::find(ordre.begin(), ordre.end(), cle) != ordre.end(); };
    // On the same page, a focus still present wins over the field.
    if (!nouvellePage && focus && present(*focus)) return focus;
    if (champ && present(*champ)) return champ;
    // Le contrôle qui avait le focus a disparu de la même page : le champ l'aurait repris.
    if (clavier && !ordre.empty()) return ordre.front();
    return std::nullopt;
}
