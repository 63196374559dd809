/*
 * Drives identification as a state machine held in etat, with one entry point that chooses between
 * a curtain, code entry, a fingerprint wait and a password field. Fingerprint replies, password
 * answers, timers and user actions then move that state, and each checks the current state first
 * where a late arrival could do harm. A fingerprint read belongs to one authentication context:
 * replacing the context raises generation_, which makes reads already scheduled for the old one do
 * nothing. Success shows its state for a moment before terminer reports it through surFin, while
 * cancellation and the last refused password report at once. Code entry differs, as it hands over
 * through surCode or surPage and leaves the model open for another request.
 */
#include "Identification/Connexion.h"

#include "Socle/Journal.h"
#include "Plateforme/Application.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/CentreAvis.h"
#include "Plateforme/Session.h"
#include "Plateforme/Sons.h"

#include <charconv>

namespace {
// Time the success state stays visible before surFin is told.
constexpr double delaiReussite = 1.25;
// Counted once from demarrer and not restarted by a retry: a retry at 100 s still leaves only 10
// s.
constexpr double limiteReponse = 110.0;
constexpr double vieRideau = 60.0;
constexpr double limiteCode = 900.0;
constexpr double pasArmement = 0.15;
// Ten steps of 0.15 s add at most 1.5 s of waiting for the application to become active.
constexpr int essaisArmement = 10;
constexpr int reprisesTolerees = 8;
constexpr double delaiApresReprise = 0.8;
constexpr double delaiRetourPremierPlan = 0.3;
constexpr double delaiReessai = 0.25;
constexpr double delaiReactivation = 0.25;
// Must stay shorter than delaiSoumissionAuto, because soumettreCode ignores an entry that is not
// yet full length.
constexpr double delaiSaisieAuto = 1.2;
constexpr double delaiSoumissionAuto = 1.8;
}  // namespace

std::shared_ptr<Connexion> Connexion::creer(ServicesConnexion services, std::optional<std::string> prenom,
                                            std::string raison, bool apercu)
{
    // make_shared needs a public constructor, and the shared owner it creates is what
    // weak_from_this and shared_from_this rely on everywhere else.
    return std::make_shared<Connexion>(Cle{}, std::move(services), std::move(prenom), std::move(raison), apercu);
}

// contexte_ is built from services_, so services_ must stay declared before it in the class.
Connexion::Connexion(Cle, ServicesConnexion services, std::optional<std::string> prenomDonne, std::string raison,
                     bool apercu)
    : services_(std::move(services)), raison_(std::move(raison)), apercu_(apercu),
      contexte_(services_.nouveauContexte())
{
    if (prenomDonne && !prenomDonne->empty()) prenom.valeur_ = std::move(*prenomDonne);
    // Capturing this is enough here because the hook belongs to a member of the same object.
    chiffres.apresEcriture_ = [this](const std::string& avant) { filtrerChiffres(avant); };
}

Connexion::~Connexion() = default;

Connexion::Abonnement Connexion::observer(Observateurs::Observateur observateur)
{
    return observateurs_.ajouter(std::move(observateur));
}

double Connexion::lireDelaiArmement(const char* valeur)
{
    constexpr double parDefaut = delaiArmementParDefaut;
    if (!valeur) return parDefaut;
    std::string_view texte(valeur);
    // from_chars rejects a leading plus, so "+0.5" is read as "0.5". "+-1" keeps its plus and
    // falls back to the default.
    if (texte.size() > 1 && texte.front() == '+' && texte[1] != '-') texte.remove_prefix(1);
    double resultat = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), resultat);
    // The whole text must be a number: "0.5s" or "0,5" stops early and gives 0.6.
    if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size()) return parDefaut;
    return resultat;
}

// Un délai non annulable qui tient le modèle faiblement.
void Connexion::apres(double secondes, std::function<void(Connexion&)> action)
{
    services_.boucle.apres(secondes, [faible = weak_from_this(), action = std::move(action)] {
        if (auto modele = faible.lock()) action(*modele);
    });
}

// --- Fin, succès, échec, annulation

void Connexion::terminer(bool ok, const std::string& cause)
{
    if (termine_) return;
    // Set before the callback, so a nested call to terminer from surFin returns at once.
    termine_ = true;
    if (surFin) {
        auto garde = shared_from_this();  // le propriétaire peut lâcher le modèle dans surFin
        // Runs a copy, so surFin can be reassigned during the call without destroying the function
        // being executed.
        auto rappel = surFin;
        rappel(ok, cause);
    }
}

void Connexion::reussir()
{
    // Keeps the model alive through the observers and surReussite, since the steps after them
    // still use it.
    auto garde = shared_from_this();
    etat.ecrire(Etat::succes());
    services_.sons.reussite();
    if (surReussite) {
        auto rappel = surReussite;
        rappel();
    }
    apres(delaiReussite, [](Connexion& m) { m.terminer(true, ""); });
}

void Connexion::echouer(const std::string& message)
{
    etat.ecrire(Etat::echec(message));
    // A counter rather than a flag, so two identical failures in a row still produce two distinct
    // changes.
    secousses.ecrire(secousses() + 1);
    services_.sons.refus();
}

void Connexion::annuler(const std::string& cause)
{
    if (termine_) return;
    // A success is already on its way to surFin, and a curtain ends by its notice or its timer, so
    // neither can be cancelled. The cause goes only to the log; surFin receives "annule".
    if (etat().est(Etat::Cas::succes) || etat().est(Etat::Cas::ouverture)) return;
    noter("annulé : " + cause);
    contexte_->invalider();
    terminer(false, "annule");
}

// --- Démarrage

void Connexion::demarrer()
{
    if (apercu_ || demarre_) return;
    demarre_ = true;
    auto garde = shared_from_this();
    std::weak_ptr<Connexion> faible = weak_from_this();

    if (rideau) {
        etat.ecrire(Etat::ouverture());
        noter("rideau ouvert");
        // The notice and the timer below compete to close the curtain; terminer ignores whichever
        // comes second.
        services_.avis.observer(NomsAvis::avisFermer, [faible] {
            noter("rideau refermé par Ormiane");
            if (auto modele = faible.lock()) modele->terminer(true, "");
        });
        apres(dureeEssai.value_or(vieRideau), [](Connexion& m) { m.terminer(true, ""); });
        // A curtain needs no biometric check, response limit or foreground handling, so none of
        // that is set up.
        return;
    }

    int code = 0;
    biometrie.ecrire(contexte_->peutEvaluer(Politique::biometrie, code));

    if (enrolement) {
        noter("carte d'enrôlement ouverte");
        demanderCode();
        if (services_.codeAutomatique) {
            std::string valeur = *services_.codeAutomatique;
            apres(delaiSaisieAuto, [valeur](Connexion& m) { m.chiffres.ecrire(valeur); });
            apres(delaiSoumissionAuto, [](Connexion& m) { m.soumettreCode(); });
        }
    } else if (biometrie()) {
        noter("fenêtre ouverte, Touch ID disponible");
        etat.ecrire(Etat::attente());
        // The captured generation drops this start if the context changes first: choosing the
        // password during the delay moves generation_ from 0 to 1, and armer is not called.
        apres(services_.delaiArmement, [generation = generation_](Connexion& m) {
            if (m.generation_ == generation) m.armer(0);
        });
    } else {
        noter("fenêtre ouverte, Touch ID indisponible");
        etat.ecrire(Etat::saisie());
    }

    apres(limiteReponse, [](Connexion& m) {
        // Code entry is exempt because demanderCode sets its own, longer limit.
        if (!m.etat().est(Etat::Cas::code)) m.annuler("110 secondes sans réponse");
    });

    if (dureeEssai) {
        // Goes straight to terminer because annuler would refuse in the ouverture state, and a
        // trial must end there too.
        apres(*dureeEssai, [](Connexion& m) {
            if (m.etat().est(Etat::Cas::succes)) return;
            noter("fin de l'essai automatique");
            m.contexte_->invalider();
            m.terminer(false, "annule");
        });
    }

    services_.application.surDevenueActive([faible] {
        if (auto modele = faible.lock()) modele->reprendre();
    });

    if (gardeLaMain) {
        Boucle& boucle = services_.boucle;
        Application& application = services_.application;
        application.surQuitteActive([faible, &boucle, &application] {
            auto modele = faible.lock();
            if (!modele || modele->termine_) return;
            // Other states do not wait for a finger or a code, so the user may leave them in the
            // background.
            if (!modele->etat().est(Etat::Cas::attente) && !modele->etat().est(Etat::Cas::code)) return;
            noter("premier plan perdu pendant l'attente du doigt ou du code : repris");
            // Re-testé au moment de revenir : une carte réussie ou annulée entre-temps reste derrière.
            boucle.apres(delaiReactivation, [faible, &application] {
                auto m = faible.lock();
                if (!m || m->termine_) return;
                if (!m->etat().est(Etat::Cas::attente) && !m->etat().est(Etat::Cas::code)) return;
                application.activer();
            });
        });
    }
}

void Connexion::ramener()
{
    if (!apercu_) services_.application.activer();
}

// --- Lecture d'empreinte

void Connexion::armer(int essai)
{
    // Reads once the application is active, or on the last attempt regardless. With the default
    // delay, attempt 0 comes at 0.6 s and attempt 10 at about 2.1 s.
    if (services_.application.active() || essai >= essaisArmement) {
        lireEmpreinte();
        return;
    }
    apres(pasArmement, [essai, generation = generation_](Connexion& m) {
        if (m.generation_ == generation) m.armer(essai + 1);
    });
}

void Connexion::lireEmpreinte()
{
    if (!etat().est(Etat::Cas::attente) || enPause() || termine_) return;
    // Identifies the context that asked, without keeping it alive, so repondreLecture can
    // recognise a stale reply.
    std::weak_ptr<ContexteAuth> lu = contexte_;
    contexte_->evaluer(raison_, [faible = weak_from_this(), lu](bool reconnu, int code) {
        if (auto modele = faible.lock()) modele->repondreLecture(lu, reconnu, code);
    });
}

// Une lecture différée ne vaut que pour le contexte en place quand elle a été posée : s'il a
// été remplacé entre-temps, une autre lecture a pris sa place et celle-ci n'a plus lieu d'être.
void Connexion::lireApres(double secondes)
{
    apres(secondes, [generation = generation_](Connexion& m) {
        if (m.generation_ == generation) m.lireEmpreinte();
    });
}

void Connexion::repondreLecture(const std::weak_ptr<ContexteAuth>& lu, bool reconnu, int code)
{
    // La réponse d'un contexte remplacé entre-temps ne concerne plus la lecture en cours.
    if (lu.lock() != contexte_) return;
    if (termine_) return;
    // Une lecture ne vit qu'en attente : demanderCode invalide le contexte sans le remplacer,
    // et le -9 de cette invalidation ne doit pas ramener la carte au capteur.
    if (!etat().est(Etat::Cas::attente)) return;
    auto garde = shared_from_this();
    if (reconnu) {
        noter("empreinte reconnue dans la fenêtre");
        reussir();
        return;
    }
    noter("lecture terminée sans succès, code " + std::to_string(code));
    // A rejected finger or a locked reader leaves the card open for a retry, a user cancellation
    // ends it, and a system interruption rearms the sensor. Any other code falls back to the
    // password.
    switch (code) {
    case CodesAuth::echecAuthentification: echouer("Empreinte non reconnue"); break;
    case CodesAuth::annuleParUtilisateur: annuler("annulation signalée par macOS"); break;
    case CodesAuth::annuleParSysteme:
    case CodesAuth::invalide: interrompre(); break;
    case CodesAuth::biometrieVerrouillee: echouer("Le lecteur est verrouillé"); break;
    default:
        if (!termine_) versMotDePasse();
    }
}

void Connexion::interrompre()
{
    ++reprises_;
    // Eight interruptions are rearmed; the ninth stops in the failure state. Only reessayer resets
    // the count.
    if (reprises_ > reprisesTolerees) {
        etat.ecrire(Etat::echec("Lecture interrompue"));  // sans secousse ni son
        return;
    }
    // Must precede lireApres, which captures generation_: a read scheduled earlier would be
    // discarded by the increment.
    nouveauContexte();
    etat.ecrire(Etat::attente());
    const bool actif = services_.application.active();
    noter("capteur repris par macOS, reprise " + std::to_string(reprises_) + ", fenêtre " +
          (actif ? "au premier plan" : "en arrière-plan"));
    // In the background no read is scheduled; enPause holds it until reprendre runs on activation.
    if (actif) lireApres(delaiApresReprise);
    else enPause.ecrire(true);
}

void Connexion::reprendre()
{
    if (!enPause() || termine_ || !etat().est(Etat::Cas::attente)) return;
    noter("fenêtre revenue au premier plan, capteur réarmé");
    // Cleared before the read is scheduled, since lireEmpreinte does nothing while paused.
    enPause.ecrire(false);
    lireApres(delaiRetourPremierPlan);
}

void Connexion::reessayer()
{
    if (termine_) return;
    reprises_ = 0;
    enPause.ecrire(false);
    noter("retour à Touch ID");
    nouveauContexte();
    etat.ecrire(Etat::attente());
    lireApres(delaiReessai);
}

void Connexion::nouveauContexte()
{
    // The old context is invalidated and then replaced, so a reply arriving later no longer
    // matches contexte_ and is ignored.
    contexte_->invalider();
    contexte_ = services_.nouveauContexte();
    ++generation_;
    tentative.ecrire(tentative() + 1);
}

// --- Mot de passe

void Connexion::versMotDePasse()
{
    enPause.ecrire(false);
    noter("champ du mot de passe affiché");
    // Stops the current read and voids scheduled ones, so no fingerprint result can disturb
    // password entry.
    nouveauContexte();
    etat.ecrire(Etat::saisie());
}

void Connexion::parMotDePasse()
{
    if (termine_) return;
    versMotDePasse();
}

void Connexion::valider(std::string_view motDePasse)
{
    if (termine_) return;
    if (!etat().est(Etat::Cas::saisie)) return;
    if (motDePasse.empty()) return;
    // Leaving saisie blocks a second submission while the session is still checking the first.
    etat.ecrire(Etat::verification());
    services_.session.verifier(TamponSecret(motDePasse), [faible = weak_from_this()](bool accepte) {
        auto modele = faible.lock();
        if (!modele || modele->termine_) return;
        modele->resultatMotDePasse(accepte);
    });
}

void Connexion::resultatMotDePasse(bool accepte)
{
    if (accepte) {
        noter("mot de passe de la session accepté");
        reussir();
        return;
    }
    --essaisRestants_;
    noter("mot de passe refusé, " + std::to_string(essaisRestants_) + " essai(s) restant(s)");
    // Starting from 5, the fifth refusal brings the count to 0 and ends with "refuse" instead of
    // reopening the field.
    if (essaisRestants_ <= 0) {
        services_.sons.refus();
        terminer(false, "refuse");
        return;
    }
    etat.ecrire(Etat::saisie("Mot de passe incorrect"));
    secousses.ecrire(secousses() + 1);
    services_.sons.refus();
}

// --- Code d'enrôlement

void Connexion::demanderCode(std::optional<std::string> message)
{
    contexte_->invalider();
    // Reopens a model that had finished or become a curtain, so a code can be asked for again
    // after soumettreCode or versPage.
    termine_ = false;
    rideau = false;
    chiffres.ecrire("");
    const bool avecMessage = message.has_value();
    etat.ecrire(Etat::code(std::move(message)));
    if (avecMessage) {
        secousses.ecrire(secousses() + 1);
        services_.sons.refus();
    }
    const double demande = services_.boucle.maintenant();
    debutCode_ = demande;
    apres(limiteCode, [demande](Connexion& m) {
        // The start time identifies the request: if asked at 100 s and again at 400 s, the timer
        // firing at 1000 s finds 400 and does nothing, while the one at 1300 s applies.
        if (m.debutCode_ == demande && m.etat().est(Etat::Cas::code)) m.annuler("quinze minutes sans code");
    });
}

// Keeps the first six ASCII digits: "12a34567" becomes "123456". Writing the filtered text calls
// this again, and that second pass finds nothing to change, which ends the recursion.
void Connexion::filtrerChiffres(const std::string& avant)
{
    const std::string& range = chiffres();
    std::string filtre;
    for (const char c : range)
        if (c >= '0' && c <= '9' && filtre.size() < static_cast<size_t>(NomsAvis::longueurCode)) filtre.push_back(c);
    if (filtre != range) {
        chiffres.ecrire(std::move(filtre));  // repasse ici, avec le texte brut comme texte d'avant
        return;
    }
    // Chiffres ASCII seuls : la taille en octets est celle en caractères.
    if (range.size() == static_cast<size_t>(NomsAvis::longueurCode) && avant.size() != static_cast<size_t>(NomsAvis::longueurCode))
        noter("six chiffres saisis");
}

void Connexion::soumettreCode()
{
    if (termine_) return;
    if (!etat().est(Etat::Cas::code)) return;
    if (chiffres().size() != static_cast<size_t>(NomsAvis::longueurCode)) return;
    auto garde = shared_from_this();
    // A copy, because surCode may call demanderCode, which empties chiffres.
    const std::string code = chiffres();
    noter("code saisi");
    // rideau notifies nobody, so it is set before etat for observers of the ouverture state to
    // find it already true.
    rideau = true;
    etat.ecrire(Etat::ouverture());
    noter("rideau du lanceur");
    if (surCode) {
        auto rappel = surCode;
        rappel(code);
    }
}

void Connexion::versPage()
{
    if (termine_) return;
    if (!etat().est(Etat::Cas::code)) return;
    auto garde = shared_from_this();
    noter("page de connexion demandée");
    // Same handover as soumettreCode, but with no digits required.
    rideau = true;
    etat.ecrire(Etat::ouverture());
    noter("rideau du lanceur");
    if (surPage) {
        auto rappel = surPage;
        rappel();
    }
}
