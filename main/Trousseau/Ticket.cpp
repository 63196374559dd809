#include "Trousseau/Trousseau.h"

#include "Socle/Constantes.h"
#include "Socle/Options.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace {
std::vector<std::string_view> morceaux(std::string_view texte)
{
    std::vector<std::string_view> liste;
    size_t debut = 0;
    while (debut <= texte.size()) {
        const size_t blanc = std::min(texte.find(' ', debut), texte.size());
        if (blanc > debut) liste.push_back(texte.substr(debut, blanc - debut));
        debut = blanc + 1;
    }
    return liste;
}
}  // namespace

void Trousseau::poserTicket(const std::string& charge)
{
    const double secondes = std::trunc(horloge_());
    const std::string valeur = charge + " " + std::to_string(static_cast<long long>(secondes));
    (void)ecrireTrousseau(Constantes::compteTicket, valeur, libelleTicket);
}

std::optional<std::string> Trousseau::prendreTicket()
{
    std::string reference;
    const auto valeur = lire(Constantes::compteTicket, &reference).texte;
    if (!valeur) return std::nullopt;

    // Consommé avant tout examen. La suppression vise l'élément lu et lui seul : de
    // plusieurs preneurs simultanés, un seul le retire, et lui seul poursuit. Une
    // suppression à l'issue incertaine ne dit pas qui l'a retiré : personne ne s'en sert.
    Requete cible = requete(Constantes::compteTicket);
    cible[AttributTrousseau::reference] = reference;
    const int statut = services_.supprimer(cible);
    if (statut == StatutTrousseau::introuvable) return std::nullopt;  // pris par un autre
    if (statut != StatutTrousseau::succes) {
        (void)effacerTrousseau(Constantes::compteTicket);  // au moins le rendre illisible
        return std::nullopt;
    }

    const auto liste = morceaux(*valeur);
    if (liste.size() != 2) return std::nullopt;
    const auto heure = nombre(liste[1]);
    if (!heure) return std::nullopt;
    if (!(std::fabs(horloge_() - *heure) <= Constantes::dureeTicket)) return std::nullopt;
    return std::string(liste[0]);
}
