#include "Plateforme/linux/sons/SonsCanberra.h"

#include <canberra.h>
#include <unistd.h>

#include <vector>

namespace {
// ca_context_destroy décharge le pilote ALSA alors que ses fils de lecture jouent encore
// (plantage) : un contexte n'est donc jamais détruit ; il reste ici, joignable, jusqu'à la
// fin du processus (un seul par carte).
std::vector<ca_context*>& contextesGardes()
{
    static auto* gardes = new std::vector<ca_context*>;
    return *gardes;
}
}  // namespace

SonsCanberra::SonsCanberra() : SonsCanberra(Catalogue{}) {}

SonsCanberra::SonsCanberra(Catalogue catalogue) : catalogue_(std::move(catalogue))
{
    if (ca_context_create(&contexte_) != CA_SUCCESS) {
        contexte_ = nullptr;
        return;
    }
    ca_context_change_props(contexte_, CA_PROP_APPLICATION_NAME, "Pavoix", CA_PROP_APPLICATION_ID,
                            "fr.Norvane.Ormiane.Pavoix", nullptr);
}

SonsCanberra::~SonsCanberra()
{
    if (contexte_) contextesGardes().push_back(contexte_);
}

void SonsCanberra::reussite() { jouer(catalogue_.reussite); }
void SonsCanberra::refus() { jouer(catalogue_.refus); }

void SonsCanberra::jouer(const Son& son)
{
    enCours_.reset();
    if (!contexte_) return;
    const std::string chemin = catalogue_.dossier + son.fichier;
    ++numero_;  // 0 est le numéro de « aucun son »
    if (::access(chemin.c_str(), R_OK) == 0) {
        const int resultat = ca_context_play(contexte_, numero_, CA_PROP_MEDIA_FILENAME, chemin.c_str(),
                                             CA_PROP_MEDIA_ROLE, "event", nullptr);
        if (resultat == CA_SUCCESS) {
            enCours_ = chemin;
            return;
        }
        // Un fichier illisible ou d'un format inconnu passe la main au thème ; un
        // périphérique absent ne jouera pas mieux l'évènement.
        if (resultat != CA_ERROR_NOTFOUND && resultat != CA_ERROR_CORRUPT && resultat != CA_ERROR_NOTSUPPORTED
            && resultat != CA_ERROR_ACCESS && resultat != CA_ERROR_IO)
            return;
    }
    if (ca_context_play(contexte_, numero_, CA_PROP_EVENT_ID, son.evenement.c_str(), CA_PROP_MEDIA_ROLE, "event",
                        nullptr) == CA_SUCCESS)
        enCours_ = son.evenement;
}

bool SonsCanberra::joue(std::uint32_t numero) const
{
    int enLecture = 0;
    return contexte_ && numero != 0 && ca_context_playing(contexte_, numero, &enLecture) == CA_SUCCESS
        && enLecture != 0;
}
