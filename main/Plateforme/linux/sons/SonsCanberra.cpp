#include "Plateforme/linux/sons/SonsCanberra.h"

#include <canberra.h>
#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace {
// libcanberra (et ses décodeurs) s'ouvre au premier son : la carte paraît sans l'attendre.
struct FonctionsCanberra {
    decltype(&::ca_context_create) creer;
    decltype(&::ca_context_change_props) proprietes;
    decltype(&::ca_context_play) jouer;
    decltype(&::ca_context_playing) joue;
};

const FonctionsCanberra* canberra()
{
    static const FonctionsCanberra* const f = []() -> const FonctionsCanberra* {
        void* b = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!b) return nullptr;
        static FonctionsCanberra t{};
        t.creer = reinterpret_cast<decltype(t.creer)>(::dlsym(b, "ca_context_create"));
        t.proprietes = reinterpret_cast<decltype(t.proprietes)>(::dlsym(b, "ca_context_change_props"));
        t.jouer = reinterpret_cast<decltype(t.jouer)>(::dlsym(b, "ca_context_play"));
        t.joue = reinterpret_cast<decltype(t.joue)>(::dlsym(b, "ca_context_playing"));
        return t.creer && t.proprietes && t.jouer && t.joue ? &t : nullptr;
    }();
    return f;
}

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

SonsCanberra::SonsCanberra(Catalogue catalogue) : catalogue_(std::move(catalogue)) {}

bool SonsCanberra::ouvrir()
{
    if (ouvert_) return contexte_ != nullptr;
    ouvert_ = true;
    const FonctionsCanberra* ca = canberra();
    if (!ca || ca->creer(&contexte_) != CA_SUCCESS) {
        contexte_ = nullptr;
        return false;
    }
    ca->proprietes(contexte_, CA_PROP_APPLICATION_NAME, "Pavoix", CA_PROP_APPLICATION_ID, "fr.Norvane.Ormiane.Pavoix",
                   nullptr);
    return true;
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
    if (!ouvrir()) return;
    const FonctionsCanberra* ca = canberra();
    const std::string chemin = catalogue_.dossier + son.fichier;
    ++numero_;  // 0 est le numéro de « aucun son »
    if (::access(chemin.c_str(), R_OK) == 0) {
        const int resultat = ca->jouer(contexte_, numero_, CA_PROP_MEDIA_FILENAME, chemin.c_str(),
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
    if (ca->jouer(contexte_, numero_, CA_PROP_EVENT_ID, son.evenement.c_str(), CA_PROP_MEDIA_ROLE, "event",
                        nullptr) == CA_SUCCESS)
        enCours_ = son.evenement;
}

bool SonsCanberra::joue(std::uint32_t numero) const
{
    int enLecture = 0;
    return contexte_ && numero != 0 && canberra()->joue(contexte_, numero, &enLecture) == CA_SUCCESS
        && enLecture != 0;
}
