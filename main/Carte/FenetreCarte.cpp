/*
 * Drives one showing of the card, from the creation of the model to the caller's final step. The
 * constructor wires the model, montrer puts it on screen, and the model's end goes through
 * apresIdentification, which picks the caller's launch, a relay curtain or a plain fade. The
 * callbacks capture this, so the window must outlive the model's end, the relay wait and the
 * launch.
 */
#include "Carte/FenetreCarte.h"

#include "Plateforme/Boucle.h"
#include "Plateforme/CentreAvis.h"
#include "Socle/Journal.h"
#include "Socle/NomsAvis.h"

#include <charconv>

namespace {
constexpr double delaiAvisPret = 0.12;
constexpr double attenteRelais = 1.2;
}  // namespace

FenetreCarte::FenetreCarte(ServicesFenetre services, ServicesConnexion modele, ParametresFenetre parametres)
    : services_(std::move(services)), parametres_(std::move(parametres))
{
    modele_ = Connexion::creer(std::move(modele), parametres_.prenom, parametres_.raison, false);
    modele_->dureeEssai = parametres_.duree;
    modele_->rideau = parametres_.rideau;
    modele_->surReussite = parametres_.auSucces;
    modele_->enrolement = parametres_.enrolement;
    if (parametres_.preparer)
        parametres_.preparer(modele_, [this](bool succes, const std::string& message) { terminer(succes, message); });
    // Set after preparer has run, so this handler replaces one that preparer might have put on the
    // model. The function handed to preparer goes straight to terminer, with neither launch nor
    // relay.
    modele_->surFin = [this](bool succes, const std::string& message) { apresIdentification(succes, message); };
}

void FenetreCarte::montrer()
{
    // Le rideau écoute avant de se dire prêt (le verbe l'a d'ordinaire fait dès son départ).
    if (parametres_.rideau) services_.avis.retenir(NomsAvis::avisFermer);
    services_.ecran.montrer(parametres_.rideau);
    if (parametres_.rideau) {
        CentreAvis& avis = services_.avis;
        services_.boucle.apres(delaiAvisPret, [&avis] { avis.poster(NomsAvis::avisPret); });
    }
}

void FenetreCarte::terminer(bool succes, const std::string& message)
{
    modele_->depart = true;
    // The closure holds its own copies of fin and the result, so the end of the fade does not read
    // this object.
    services_.ecran.fondreVoile([fin = parametres_.fin, succes, message] { fin(succes, message); });
}

void FenetreCarte::apresIdentification(bool succes, const std::string& message)
{
    // Launch takes precedence over relay, and a failure takes neither path. The card already on
    // screen becomes the curtain, without a second process.
    if (succes && parametres_.lancement) {
        modele_->rideau = true;
        modele_->etat = Etat::ouverture();
        noter("rideau du lanceur");
        // A weak reference lets the caller keep the step callback without prolonging the life of
        // the model; a late step is then ignored.
        std::weak_ptr<Connexion> faible = modele_;
        parametres_.lancement([this] { terminer(true, ""); },
                              [faible](const std::string& texte) {
                                  auto m = faible.lock();
                                  if (m && m->etape() != texte) m->etape = texte;
                              });
        return;
    }
    // A window that is itself a curtain never starts another one.
    if (succes && parametres_.relais && !parametres_.rideau) {
        if (!parametres_.avantRelais || parametres_.avantRelais()) lancerRelais(message);
        else terminer(true, message);
        return;
    }
    terminer(succes, message);
}

void FenetreCarte::lancerRelais(const std::string& message)
{
    const auto executable = services_.executable();
    if (!executable) {
        terminer(true, message);
        return;
    }
    // Une seule issue : l'avis du relais (fin aussitôt, sans fondu) ou l'attente échue.
    // L'observateur est en place avant le départ du fils : même un relais prêt aussitôt est vu.
    auto resolu = std::make_shared<bool>(false);
    auto resoudre = [this, resolu, message](bool signal) {
        if (*resolu) return;
        *resolu = true;
        if (signal) parametres_.fin(true, message);
        else terminer(true, message);
    };
    services_.avis.observer(NomsAvis::avisPret, [resoudre] { resoudre(true); });
    if (services_.lancer(*executable, argumentsRelais(*parametres_.relais, parametres_.prenom)) > 0) {
        // The wait starts at the launch, so it has to cover the start of the child and the delay
        // before its own notice.
        services_.boucle.apres(attenteRelais, [resoudre] { resoudre(false); });
    } else if (!*resolu) {
        *resolu = true;
        terminer(true, message);
    }
}

std::vector<std::string> FenetreCarte::argumentsRelais(double vie, const std::optional<std::string>& prenom)
{
    // to_chars : la plus courte écriture exacte, hors de la locale (jamais « 2,5 »).
    char texte[64];
    const auto fin = std::to_chars(texte, texte + sizeof texte, vie).ptr;
    std::string duree(texte, fin);
    // Text with an exponent, such as 1e+20, must not receive a decimal suffix; the n does the same
    // for inf and nan.
    if (duree.find_first_of(".eEn") == std::string::npos) duree += ".0";
    std::vector<std::string> arguments{"rideau", "--duree", duree};
    if (prenom) {
        arguments.push_back("--prenom");
        arguments.push_back(*prenom);
    }
    return arguments;
}
