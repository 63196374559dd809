#include "fakes/TrousseauMemoire.h"

#include <algorithm>
#include <functional>

namespace {
std::string valeurDe(const Requete& requete, const char* cle)
{
    auto it = requete.find(cle);
    return it == requete.end() ? std::string() : it->second;
}

bool classeValide(const Requete& requete)
{
    return valeurDe(requete, AttributTrousseau::classe) == AttributTrousseau::motDePasseGenerique;
}
}  // namespace

bool TrousseauMemoire::correspond(const Element& element, const Requete& requete) const
{
    if (requete.count(AttributTrousseau::reference) &&
        valeurDe(requete, AttributTrousseau::reference) != element.reference)
        return false;
    if (requete.count(AttributTrousseau::service) && valeurDe(requete, AttributTrousseau::service) != element.service)
        return false;
    if (requete.count(AttributTrousseau::compte) && valeurDe(requete, AttributTrousseau::compte) != element.compte)
        return false;
    return true;
}

std::optional<int> TrousseauMemoire::force(Force& f)
{
    if (f.fois == 0) return std::nullopt;
    if (f.fois > 0) --f.fois;
    return f.statut;
}

int TrousseauMemoire::copier(const Requete& requete, ElementCopie& resultat)
{
    appels.push_back({"copier", requete});
    if (!classeValide(requete)) return StatutTrousseau::parametre;
    if (auto statut = force(forceCopier)) return *statut;
    for (const Element& element : elements) {
        if (correspond(element, requete)) {
            resultat.donnees = element.donnees;
            resultat.reference = element.reference;
            return StatutTrousseau::succes;
        }
    }
    return StatutTrousseau::introuvable;
}

int TrousseauMemoire::mettreAJour(const Requete& requete, std::string_view donnees)
{
    appels.push_back({"mettreAJour", requete});
    if (!classeValide(requete)) return StatutTrousseau::parametre;
    if (auto statut = force(forceMettreAJour)) return *statut;
    int trouves = 0;
    for (Element& element : elements) {
        if (correspond(element, requete)) {
            element.donnees = donnees;
            ++trouves;
        }
    }
    return trouves ? StatutTrousseau::succes : StatutTrousseau::introuvable;
}

int TrousseauMemoire::ajouter(const Requete& requete, std::string_view donnees, const std::string& libelle)
{
    appels.push_back({"ajouter", requete});
    if (!classeValide(requete)) return StatutTrousseau::parametre;
    if (auto statut = force(forceAjouter)) return *statut;
    elements.push_back({valeurDe(requete, AttributTrousseau::service), valeurDe(requete, AttributTrousseau::compte),
                        libelle, std::string(donnees), "/element/" + std::to_string(++compteur_)});
    return StatutTrousseau::succes;
}

int TrousseauMemoire::supprimer(const Requete& requete)
{
    appels.push_back({"supprimer", requete});
    if (!classeValide(requete)) return StatutTrousseau::parametre;
    if (avantSupprimer) avantSupprimer();
    if (auto statut = force(forceSupprimer)) return *statut;
    const auto avant = elements.size();
    std::erase_if(elements, [&](const Element& element) { return correspond(element, requete); });
    return elements.size() < avant ? StatutTrousseau::succes : StatutTrousseau::introuvable;
}

void TrousseauMemoire::ranger(const std::string& compte, const std::string& donnees, const std::string& libelle,
                              const std::string& service)
{
    elements.push_back({service, compte, libelle, donnees, "/element/" + std::to_string(++compteur_)});
}

const TrousseauMemoire::Element* TrousseauMemoire::trouver(const std::string& compte) const
{
    for (const Element& element : elements) {
        if (element.compte == compte) return &element;
    }
    return nullptr;
}

size_t TrousseauMemoire::nombre(const std::string& compte) const
{
    return static_cast<size_t>(std::count_if(elements.begin(), elements.end(),
                                             [&](const Element& e) { return e.compte == compte; }));
}

std::vector<std::string> TrousseauMemoire::operations() const
{
    std::vector<std::string> noms;
    for (const Appel& appel : appels) noms.push_back(appel.operation);
    return noms;
}
