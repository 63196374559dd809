/*
 * Carries one card from its opening to its closing, while FileMaker starts behind it. The entry
 * point wires the services and hands the window closures that hold the flow; once the window has
 * prepared its model, codes, page requests, notices and timers all act on one shared state. Each
 * opening attempt takes a new generation number, which makes the delayed checks of earlier
 * attempts harmless. Normal closing goes through fermerCarte, which acts once, while a failure or
 * a lost screen ends through the terminer service.
 */
#include "Lancement/FluxCarte.h"

#include "Lancement/FileMaker.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/CentreAvis.h"
#include "Plateforme/Reglages.h"
#include "Socle/Journal.h"
#include "Socle/NomsAvis.h"
#include "Trousseau/Trousseau.h"

#include <algorithm>

// The last initialiser reads services_ and demande_, not the parameters, which have been moved
// from by then. This relies on both being declared before prelance_. Without a FileMaker copy,
// prelance_ is false and the preference is not read.
FluxCarte::FluxCarte(ServicesLancement services, DemandeLancement demande)
    : services_(std::move(services)), demande_(std::move(demande)),
      prelance_(demande_.filemaker && Reglages::prelancement(services_.preferences))
{
}

std::shared_ptr<FluxCarte> FluxCarte::entrer(ServicesLancement services, DemandeLancement demande)
{
    // The flow must be owned by a shared_ptr before anything else runs, because parametres() and
    // the timers call shared_from_this().
    auto flux = std::make_shared<FluxCarte>(std::move(services), std::move(demande));
    // FileMaker démarre caché pendant que la carte s'ouvre (voile en fondu), la vérification de
    // mise à jour en fond ; ni l'un ni l'autre ne retarde la première image de la carte.
    auto demarrer = [flux] {
        prelancer(flux->services_.fileMaker, flux->prelance_, flux->demande_.filemaker);
        if (!flux->modeEssai() && flux->services_.verifierMiseAJour) flux->services_.verifierMiseAJour();
    };
    // Inscrits avant tout démarrage caché : un arrêt ne laisse jamais FileMaker caché derrière lui.
    if (flux->services_.surArret)
        flux->services_.surArret([flux](const std::string& signal) { flux->arreter("signal " + signal); });
    if (flux->services_.surPerteEcran) flux->services_.surPerteEcran([flux] { flux->perdreEcran(); });
    // With apresCarte, the start is handed over to run later; without it, the start runs here,
    // before the window opens.
    if (flux->services_.apresCarte) flux->services_.apresCarte(std::move(demarrer));
    else demarrer();
    if (flux->services_.ouvrirFenetre) flux->services_.ouvrirFenetre(flux->parametres());
    return flux;
}

ParametresFenetre FluxCarte::parametres()
{
    // Each closure below holds this pointer, so the window's parameters alone are enough to keep
    // the flow alive.
    auto soi = shared_from_this();
    ParametresFenetre p;
    p.prenom = demande_.prenom;
    p.raison = "vous identifier";
    p.duree = demande_.duree;
    p.rideau = false;
    p.enrolement = demande_.parCode;
    p.preparer = [soi](std::shared_ptr<Connexion> modele, Fin terminer) {
        soi->preparer(std::move(modele), std::move(terminer));
    };
    p.auSucces = [soi] { soi->auSucces(); };
    // The two callbacks offered by the window go unused: the card is closed through the Fin that
    // preparer() stored.
    p.lancement = [soi](std::function<void()>, std::function<void(const std::string&)>) { soi->lancement(); };
    p.fin = [soi](bool succes, const std::string&) { soi->fin(succes); };
    return p;
}

// --- Étapes internes

bool FluxCarte::enOuverture() const
{
    // False as well before preparer() has run and after the model is gone, since the weak pointer
    // then locks to nothing.
    const auto m = modele();
    return m && m->etat().est(Etat::Cas::ouverture) && !etat_.carteFermee;
}

void FluxCarte::ouvrirSolution()
{
    if (demande_.filemaker) ouvrirOrmiane(services_.fileMaker, *demande_.filemaker);
}

void FluxCarte::majEtape()
{
    // The tests go from the most advanced step back to the least. In a code attempt, a taken
    // ticket gives the checking text, then enrolment gives the session text even though ticketPris
    // is still true.
    const char* texte = etapeDemarrage;
    if (etat_.macEnrole) texte = etapeSession;
    else if (etat_.ticketPris) texte = etat_.modeCode ? etapeVerification : etapeSession;
    else if (modeEssai() && etat_.modeCode) texte = etapeVerification;
    else if (modeEssai() || fileMakerPret(services_.fileMaker)) texte = etapeConnexion;
    // A write notifies observers even when the value is unchanged, so without this comparison the
    // one-second tick would announce the same text again and again.
    if (const auto m = modele(); m && m->etape() != texte) m->etape = texte;
}

void FluxCarte::fermerCarte(const std::string& raison)
{
    // Several timers and notices may each ask for the closing. The flag is raised before terminer
    // is called, so a call made from inside it stops here.
    if (etat_.carteFermee) return;
    etat_.carteFermee = true;
    noter("carte du lanceur refermée : " + raison);
    if (!modeEssai()) activerFileMaker(services_.fileMaker);
    if (terminer_) {
        // The call goes through a local copy, which stays valid even if the closing replaces
        // terminer_ or releases the flow.
        const Fin terminer = terminer_;
        terminer(true, "");
    }
}

void FluxCarte::nouvelleTentative(bool code, bool page)
{
    // Everything tied to the previous attempt is reset here. A restart in progress and its pending
    // code are left alone, because they outlast an attempt.
    ++etat_.generation;
    etat_.modeCode = code;
    etat_.modePage = page;
    etat_.ticketPris = false;
    etat_.macEnrole = false;
    etat_.pretDepuis.reset();
    majEtape();
    // The number is captured by value: if attempt 1's timer fires while generation is 2, it does
    // nothing.
    const int n = etat_.generation;
    services_.boucle.apres(sansSignal, [soi = shared_from_this(), n] {
        if (soi->etat_.generation == n && soi->enOuverture()) soi->fermerCarte("deux minutes sans signal");
    });
}

void FluxCarte::poserTicket(const std::string& charge)
{
    // Borné comme un verbe : un trousseau muet ne fige pas la carte.
    Trousseau::Seance seance(services_.trousseau, Trousseau::tempsVerbe);
    services_.trousseau.poserTicket(charge);
}

void FluxCarte::remettreCode(const std::string& code)
{
    // The ticket is written before the file opens, so that it is already there when the solution
    // looks for one.
    poserTicket("code:" + code);
    ouvrirSolution();
    if (!modeEssai()) {
        noter("code saisi : fichier ouvert dans FileMaker, sous le voile");
        return;
    }
    noter("code saisi (essai : rien ne s'ouvre)");
    jouerSolution(code, etat_.generation);
}

// L'essai joue la solution : le verbe "code" prend le ticket, puis le code est refusé
// ("000000") ou ce poste tenu pour enrôlé.
void FluxCarte::jouerSolution(const std::string& code, int n)
{
    auto soi = shared_from_this();
    // Counted from the code's submission: the "code" verb runs at 1.6 s, the refusal or the
    // enrolment comes at 3.2 s, and an accepted code closes the card at 6.2 s. Generation and
    // opening are tested again at each of the first two steps, since a new code may have been
    // typed meanwhile.
    services_.boucle.apres(pasEssai, [soi, code, n] {
        if (soi->etat_.generation != n || !soi->enOuverture()) return;
        soi->lancerOutil({"code"});
        soi->services_.boucle.apres(pasEssai, [soi, code, n] {
            if (soi->etat_.generation != n || !soi->enOuverture()) return;
            if (code == codeRefuseEssai) {
                soi->lancerOutil({"code-refuse"});
                return;
            }
            soi->etat_.macEnrole = true;
            if (const auto m = soi->modele(); m && !m->prenom()) {
                // Un prénom vide ne salue personne : il vaut l'absence, comme pour le modèle.
                const auto prenom = Reglages::prenom(soi->services_.preferences);
                if (prenom && !prenom->empty()) m->prenom = prenom;
            }
            soi->majEtape();
            // Testing the generation is enough here, because fermerCarte() ignores a card already
            // closed.
            soi->services_.boucle.apres(finEssai, [soi, n] {
                if (soi->etat_.generation == n) soi->fermerCarte("fin de l'essai");
            });
        });
    });
}

void FluxCarte::lancerOutil(const std::vector<std::string>& arguments)
{
    // Both services are optional; without either one, or without a known path, the verb is skipped
    // silently.
    if (!services_.executable || !services_.lancerOutil) return;
    const auto chemin = services_.executable();
    if (!chemin) return;
    (void)services_.lancerOutil(*chemin, arguments);  // un échec n'a pas de suite
}

void FluxCarte::redemanderCode(std::optional<std::string> message)
{
    if (const auto m = modele()) m->demanderCode(std::move(message));
    if (modeEssai()) return;
    // Raised now rather than when FileMaker is told to quit: a code typed during the one-second
    // delay must wait, or its file would open in an instance about to leave.
    etat_.redemarrage = true;
    services_.boucle.apres(avantQuitter, [soi = shared_from_this()] {
        quitterFileMaker(soi->services_.fileMaker);
        // The counter lives behind a shared pointer so that it survives from one tick to the next,
        // even if the loop copies the closure.
        auto tics = std::make_shared<int>(0);
        soi->services_.boucle.repeter(periodeQuitte, [soi, tics] { return soi->ticQuitte(*tics); });
    });
}

bool FluxCarte::ticQuitte(int& tics)
{
    ++tics;
    // True asks for another tick. Ticks 1 to 80 go on while a copy is running; tick 81, about 20 s
    // after polling began (81 × 0.25), moves on regardless.
    if (!fileMakerLance(services_.fileMaker).empty() && tics < ticsQuitte) return true;
    // Parti, ou trop attendu : la suite comme s'il avait quitté.
    etat_.redemarrage = false;
    noter("FileMaker quitté");
    // A held code goes first, and opening its file makes a hidden start needless. Otherwise
    // FileMaker is started hidden again only if the card is open and still waiting for a code.
    if (etat_.codeEnAttente) {
        const std::string code = *etat_.codeEnAttente;
        etat_.codeEnAttente.reset();
        remettreCode(code);
    } else if (!etat_.carteFermee) {
        if (const auto m = modele(); m && m->attendCode()) prelancer(services_.fileMaker, prelance_, demande_.filemaker);
    }
    return false;
}

// --- Arrêts venus de dehors

// Identifié : le succès rapporté (ticket écrit, solution ouverte) ou un code remis ; la
// solution s'ouvre dans FileMaker, qu'un arrêt ne doit pas emporter.
bool FluxCarte::identifie() const
{
    const auto m = modele();
    return etat_.apresSucces || (m && m->etat().est(Etat::Cas::ouverture));
}

void FluxCarte::arreter(const std::string& cause)
{
    if (etat_.carteFermee) return;
    const auto m = modele();
    // With no model there is no card to fade out, so the flow ends directly with a failure.
    if (!m) {
        noter("annulé : " + cause);
        fin(false);
    } else if (identifie()) {
        fermerCarte(cause);
    } else {
        m->annuler(cause);  // sans effet quand le modèle a déjà fini : son fondu s'achève
    }
}

void FluxCarte::perdreEcran()
{
    const std::string cause = "écran perdu";
    // Neither branch goes through the window's Fin. Once identified, or with the card closed, the
    // status is 0 and FileMaker keeps running; otherwise fin(false) gives status 1 and quits a
    // FileMaker this flow was set to start.
    if (etat_.carteFermee || identifie()) {
        if (!etat_.carteFermee) noter("carte du lanceur refermée : " + cause);
        if (services_.terminer) services_.terminer(0);
        return;
    }
    noter("annulé : " + cause);
    fin(false);
}

// --- Les quatre étapes de la fenêtre

void FluxCarte::preparer(std::shared_ptr<Connexion> modele, Fin terminer)
{
    // Stored weakly because the model receives closures that own the flow; a strong pointer would
    // form a cycle and neither would be freed.
    modele_ = modele;
    terminer_ = std::move(terminer);
    modele->gardeLaMain = prelance_;
    auto soi = shared_from_this();
    modele->surCode = [soi](const std::string& code) {
        // The attempt begins before the code is delivered, so jouerSolution() receives the new
        // generation. If the code has to wait for a restart, its 120 s already count from this
        // moment.
        soi->nouvelleTentative(true, false);
        // FileMaker redémarre : le code attend qu'il ait quitté (le dernier tapé l'emporte).
        if (soi->etat_.redemarrage) soi->etat_.codeEnAttente = code;
        else soi->remettreCode(code);
    };
    modele->surPage = [soi] {
        soi->nouvelleTentative(false, true);
        soi->ouvrirSolution();  // sans ticket : la solution montre sa page de connexion
    };
    observer();
    services_.boucle.repeter(periodeEtape, [soi] { return soi->ticEtape(); });
}

void FluxCarte::observer()
{
    auto soi = shared_from_this();
    CentreAvis& avis = services_.avis;
    for (const char* nom : {NomsAvis::avisFermer, NomsAvis::avisTicket, NomsAvis::avisInconnu}) {
        avis.observer(nom, [soi, nom] {
            if (!soi->garder(nom)) soi->traiter(nom);
        });
    }
    avis.observer(NomsAvis::avisCodeRefuse, [soi] {
        // A refusal matters only in an attempt that follows a code; after a fingerprint or a page
        // request it is ignored.
        if (!soi->enOuverture() || !soi->etat_.modeCode) return;
        noter("code refusé par Ormiane");
        soi->redemanderCode("Code refusé");
    });
    avis.observer(NomsAvis::avisEnrole, [soi] {
        if (!soi->enOuverture() || !soi->etat_.modeCode) return;
        soi->etat_.macEnrole = true;
        noter("Mac enrôlé");
        const auto prenom = Reglages::prenom(soi->services_.preferences);
        if (const auto m = soi->modele(); m && prenom && !prenom->empty()) m->prenom = prenom;
        soi->majEtape();
    });
    avis.observer(avisPremierPlan, [soi] {
        const auto m = soi->modele();
        if (!m || soi->etat_.carteFermee) return;
        noter("second lancement : carte ramenée au premier plan");
        m->ramener();
    });
}

// Une solution rapide prend le ticket ou poste `fermer` pendant les 1,25 s du succès : l'avis
// attend l'entrée en ouverture au lieu d'être perdu (une fois par nom, dans l'ordre reçu).
bool FluxCarte::garder(const char* nom)
{
    if (!etat_.apresSucces || etat_.carteFermee) return false;
    auto& gardes = etat_.avisGardes;
    if (std::find(gardes.begin(), gardes.end(), nom) == gardes.end()) gardes.emplace_back(nom);
    return true;
}

void FluxCarte::traiter(const std::string& nom)
{
    if (nom == NomsAvis::avisFermer) surFermer();
    else if (nom == NomsAvis::avisTicket) surTicket();
    else if (nom == NomsAvis::avisInconnu) surInconnu();
}

void FluxCarte::surFermer()
{
    if (enOuverture()) fermerCarte("signal d'Ormiane");
}

void FluxCarte::surTicket()
{
    if (!enOuverture()) return;
    etat_.ticketPris = true;
    noter("ticket pris par Ormiane");
    majEtape();
    // The attempt's own 120 s timer keeps running beside this one, and the first to fire closes
    // the card. A ticket taken at second 30 means closing at 90; one taken at second 100 still
    // means closing at 120.
    const int n = etat_.generation;
    services_.boucle.apres(apresTicket, [soi = shared_from_this(), n] {
        if (soi->etat_.generation == n && soi->enOuverture()) soi->fermerCarte("une minute après le ticket, sans signal");
    });
}

void FluxCarte::surInconnu()
{
    if (!enOuverture()) return;
    // The same notice has three meanings. After a page request, the page is what was wanted, so
    // the card can go; after a code, the code was no longer valid; after plain identification,
    // this machine has to be enrolled with a code.
    if (etat_.modePage) {
        fermerCarte("page de connexion affichée");
    } else if (etat_.modeCode) {
        fermerCarte("code périmé avant d'être lu");
    } else {
        noter("Mac inconnu d'Ormiane : la carte demande un code");
        redemanderCode(std::nullopt);
    }
}

bool FluxCarte::ticEtape()
{
    if (etat_.carteFermee) return false;
    // The tick stays alive outside the opening, because a code asked for again leads to another
    // attempt that needs it.
    if (!enOuverture() || modeEssai()) return true;
    majEtape();
    const double maintenant = services_.boucle.maintenant();
    // The count starts at the first tick that sees FileMaker ready within this attempt, not when
    // the attempt began. Seen ready at second 10 with no ticket taken, the card closes at about
    // second 35. A page attempt has no ticket, so this rule applies to it too.
    if (!etat_.pretDepuis && fileMakerPret(services_.fileMaker)) etat_.pretDepuis = maintenant;
    if (etat_.pretDepuis && !etat_.ticketPris && maintenant - *etat_.pretDepuis >= pretSansTicket)
        fermerCarte("FileMaker prêt depuis 25 secondes, ticket non utilisé");
    return true;
}

void FluxCarte::auSucces()
{
    // Raised before the ticket is written and the file opened, so that a quick answer from the
    // solution is kept by garder().
    etat_.apresSucces = true;
    poserTicket("ok");
    ouvrirSolution();
    noter(prelance_ ? "identifié : fichier ouvert dans FileMaker, déjà démarré"
                    : "identifié : FileMaker lancé sous le voile");
}

void FluxCarte::lancement()
{
    etat_.apresSucces = false;
    // The attempt must start before the kept notices are replayed, because it clears ticketPris: a
    // kept ticket notice handled earlier would be forgotten. The replay calls traiter() directly,
    // without going through garder() again.
    nouvelleTentative(false, false);
    const auto gardes = std::move(etat_.avisGardes);
    etat_.avisGardes.clear();
    for (const auto& nom : gardes) traiter(nom);
}

void FluxCarte::fin(bool succes)
{
    // FileMaker is asked to quit only when this flow was set to start it hidden. On success it
    // stays, since the solution is opening in it.
    if (!succes && prelance_) quitterFileMaker(services_.fileMaker);
    if (services_.terminer) services_.terminer(succes ? 0 : 1);
}
