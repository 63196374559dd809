/*
 * Simulates a keychain over a list of elements. Each of the four operations first logs its call,
 * then checks the class, then looks for a forced status, and only then works on the elements by
 * matching attributes. The test can set up elements directly, force failures, or change things
 * mid-call through the hooks.
 */
#include "fakes/TrousseauMemoire.h"

#include <algorithm>
#include <functional>

namespace {
std::string valeurDe(const Requete& requete, const char* cle)
{
    // An absent attribute and an empty one look the same here, so correspond() tests for presence
    // separately.
    auto it = requete.find(cle);
    return it == requete.end() ? std::string() : it->second;
}

bool classeValide(const Requete& requete)
{
    return valeurDe(requete, AttributTrousseau::classe) == AttributTrousseau::motDePasseGenerique;
}
}  // namespace

// Only the attributes present in the request filter. One that gives just a service matches every
// account of that service, and one with none of the three matches every element.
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

// With fois at 2, the next two calls get statut and the third behaves normally. A negative fois is
// never lowered, so it forces every call.
std::optional<int> TrousseauMemoire::force(Force& f)
{
    if (f.fois == 0) return std::nullopt;
    if (f.fois > 0) --f.fois;
    return f.statut;
}

void TrousseauMemoire::noter(const char* operation, const Requete& requete)
{
    // The entry keeps the bound in force at this moment. It is logged before the hook runs, so the
    // hook can already find the call in appels.
    appels.push_back({operation, requete, borne});
    if (avantChaqueAppel) avantChaqueAppel();
}

void TrousseauMemoire::borner(double secondes)
{
    bornes.push_back(secondes);
    borne = secondes;
}

void TrousseauMemoire::liberer() { borne.reset(); }

int TrousseauMemoire::copier(const Requete& requete, ElementCopie& resultat)
{
    noter("copier", requete);
    if (!classeValide(requete)) return StatutTrousseau::parametre;
    // Comes after the class check, so a request of the wrong class does not use up a forced
    // status.
    if (auto statut = force(forceCopier)) return *statut;
    // The first match in storage order wins; without one, resultat is left untouched.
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
    noter("mettreAJour", requete);
    if (!classeValide(requete)) return StatutTrousseau::parametre;
    const bool effet = forceMettreAJour.effet;
    const auto statut = force(forceMettreAJour);
    // A forced status normally stops here. With effet set, the change is made and the forced
    // status is still returned, like an operation that succeeded but whose reply reports an error.
    if (statut && !effet) return *statut;
    int trouves = 0;
    for (Element& element : elements) {
        if (correspond(element, requete)) {
            // Every matching element is updated, not just the first.
            element.donnees = donnees;
            ++trouves;
        }
    }
    if (statut) return *statut;
    return trouves ? StatutTrousseau::succes : StatutTrousseau::introuvable;
}

int TrousseauMemoire::ajouter(const Requete& requete, std::string_view donnees, const std::string& libelle)
{
    noter("ajouter", requete);
    if (!classeValide(requete)) return StatutTrousseau::parametre;
    const bool effet = forceAjouter.effet;
    const auto statut = force(forceAjouter);
    if (statut && !effet) return *statut;
    // Existing elements are not compared: adding the same service and account twice leaves two
    // elements, told apart by their references.
    elements.push_back({valeurDe(requete, AttributTrousseau::service), valeurDe(requete, AttributTrousseau::compte),
                        libelle, std::string(donnees), "/element/" + std::to_string(++compteur_)});
    return statut.value_or(StatutTrousseau::succes);
}

int TrousseauMemoire::supprimer(const Requete& requete)
{
    noter("supprimer", requete);
    if (!classeValide(requete)) return StatutTrousseau::parametre;
    // Runs before the forced status is read and before matching, so the hook can change either one
    // for this very call.
    if (avantSupprimer) avantSupprimer();
    const bool effet = forceSupprimer.effet;
    const auto statut = force(forceSupprimer);
    if (statut && !effet) return *statut;
    const auto avant = elements.size();
    std::erase_if(elements, [&](const Element& element) { return correspond(element, requete); });
    // The forced status wins even when nothing was removed.
    if (statut) return *statut;
    return elements.size() < avant ? StatutTrousseau::succes : StatutTrousseau::introuvable;
}

// Sets up an element without logging a call or consulting forced statuses. It shares the counter
// with ajouter(), so references do not repeat between the two.
void TrousseauMemoire::ranger(const std::string& compte, const std::string& donnees, const std::string& libelle,
                              const std::string& service)
{
    elements.push_back({service, compte, libelle, donnees, "/element/" + std::to_string(++compteur_)});
}

// Looks at the account only, whatever the service, and returns the first match. The pointer leads
// into elements, so use it before adding or removing anything.
const TrousseauMemoire::Element* TrousseauMemoire::trouver(const std::string& compte) const
{
    for (const Element& element : elements) {
        if (element.compte == compte) return &element;
    }
    return nullptr;
}

// Counts across all services, which lets a test detect duplicates that trouver() would hide.
size_t TrousseauMemoire::nombre(const std::string& compte) const
{
    return static_cast<size_t>(std::count_if(elements.begin(), elements.end(),
                                             [&](const Element& e) { return e.compte == compte; }));
}

std::vector<std::string> TrousseauMemoire::operations() const
{
    std::vector<std::string> noms;
    // Calls that were refused or forced to fail are listed too, in call order.
    for (const Appel& appel : appels) noms.push_back(appel.operation);
    return noms;
}
