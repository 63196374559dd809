/*
 * Reads, writes and erases keyring items through ServicesTrousseau, each addressed by service and
 * account. requete builds the address shared by these operations, and lire separates a missing
 * value from a failed call. A change with an uncertain outcome is checked by reading back, and
 * counts as done if that read fails too. An item that cannot be deleted is overwritten with
 * valeurEffacee, which lire reports as no value.
 */
#include "Trousseau/Trousseau.h"

#include "Socle/Constantes.h"
#include "Socle/Journal.h"

#include <chrono>

namespace {
double secondesDepuis1970()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

// An empty horloge is replaced by the system clock, so horloge_ can be called without a check.
Trousseau::Trousseau(ServicesTrousseau& services, Hasard& hasard, Horloge horloge)
    : services_(services),
      hasard_(hasard),
      horloge_(horloge ? std::move(horloge) : Horloge(secondesDepuis1970))
{
}

// Reading, updating, adding and deleting must use the same attributes; changing one here would
// make items already stored unreachable.
Requete Trousseau::requete(const std::string& compte)
{
    return {{AttributTrousseau::classe, AttributTrousseau::motDePasseGenerique},
            {AttributTrousseau::service, Constantes::service},
            {AttributTrousseau::compte, compte}};
}

// Ties borner and liberer to a scope, so liberer also runs on an early return or an exception.
Trousseau::Seance::Seance(Trousseau& trousseau, double secondes) : services_(trousseau.services_)
{
    services_.borner(secondes);
}

Trousseau::Seance::~Seance() { services_.liberer(); }

// Gives a text, nothing (no usable value), or nothing with the failure flag set when the service
// could not answer.
Trousseau::Lecture Trousseau::lire(const std::string& compte, std::string* reference)
{
    ElementCopie element;
    const int statut = services_.copier(requete(compte), element);
    if (statut == StatutTrousseau::introuvable) return {};
    if (statut != StatutTrousseau::succes) return {std::nullopt, true};
    if (!element.donnees || !estUtf8(*element.donnees)) return {};
    // The erase marker reads as absent, which is what lets an overwrite stand in for a deletion.
    if (element.donnees->empty() || *element.donnees == Constantes::valeurEffacee) return {};
    // Filled only when a text is returned; otherwise the caller's string stays as it was.
    if (reference) *reference = element.reference;
    return {element.donnees};
}

// Merges a failed call with a missing value; callers that must tell them apart use lecture.
std::optional<std::string> Trousseau::lireTrousseau(const std::string& compte) { return lire(compte, nullptr).texte; }

Trousseau::Lecture Trousseau::lecture(const std::string& compte) { return lire(compte, nullptr); }

namespace {
// Reached when the read-back fails as well: the change can be neither confirmed nor denied, so it
// is accepted and logged.
bool tenuePourFaite()
{
    noter("trousseau : écriture restée sans réponse, tenue pour faite");
    return true;
}
}  // namespace

// Compares the raw data instead of going through lire, which would hide values such as the erase
// marker. Missing data compares unequal to valeur, so it counts as not written.
bool Trousseau::relireEcriture(const std::string& compte, const std::string& valeur)
{
    ElementCopie element;
    const int statut = services_.copier(requete(compte), element);
    if (statut == StatutTrousseau::succes) return element.donnees == valeur;
    if (statut == StatutTrousseau::introuvable) return false;
    return tenuePourFaite();
}

// Serves after a deletion and after an overwrite, since lire shows neither a missing item nor the
// marker as text.
bool Trousseau::relireEffacement(const std::string& compte)
{
    const Lecture relue = lire(compte, nullptr);
    if (relue.echec) return tenuePourFaite();
    return !relue.texte;
}

bool Trousseau::ecrireTrousseau(const std::string& compte, const std::string& valeur, const std::string& libelle)
{
    // Updates first and adds only when no item exists, so libelle is used on creation alone. An
    // uncertain status from either call leads to the read-back.
    int statut = services_.mettreAJour(requete(compte), valeur);
    if (statut == StatutTrousseau::introuvable) statut = services_.ajouter(requete(compte), valeur, libelle);
    if (statut == StatutTrousseau::incertain) return relireEcriture(compte, valeur);
    return statut == StatutTrousseau::succes;
}

bool Trousseau::effacerTrousseau(const std::string& compte)
{
    const int statut = services_.supprimer(requete(compte));
    // An item already absent counts as erased, so the call can be repeated.
    if (statut == StatutTrousseau::succes || statut == StatutTrousseau::introuvable) return true;
    // Une suppression incertaine qui n'a rien laissé de lisible est faite ; sinon, comme
    // une suppression refusée, la valeur est écrasée.
    if (statut == StatutTrousseau::incertain && relireEffacement(compte)) return true;
    const int ecrase = services_.mettreAJour(requete(compte), Constantes::valeurEffacee);
    if (ecrase == StatutTrousseau::incertain) return relireEffacement(compte);
    return ecrase == StatutTrousseau::succes;
}

// Accepts only strict UTF-8: the first byte sets how many bytes follow and the smallest code point
// that length may encode. An empty text is valid.
bool estUtf8(const std::string& octets)
{
    const auto* p = reinterpret_cast<const unsigned char*>(octets.data());
    const auto* fin = p + octets.size();
    while (p < fin) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int suite;
        char32_t point, minimum;
        if ((c & 0xE0) == 0xC0) {
            suite = 1, point = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            suite = 2, point = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            suite = 3, point = c & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // Checked before the following bytes are read: a final C3 leaves fin - p at 1 with suite
        // at 1, so p[1] is never touched.
        if (fin - p <= suite) return false;
        for (int i = 1; i <= suite; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            point = (point << 6) | (p[i] & 0x3F);
        }
        // minimum rejects overlong forms: C0 AF decodes to 0x2F, below 0x80. The other tests
        // exclude values beyond Unicode and UTF-16 surrogates.
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        p += suite + 1;
    }
    return true;
}
