// Monde : une ouverture identifiée entière sur l'horloge virtuelle, la vraie fenêtre de la
// carte et le vrai modèle, tous les services faux. Un monde par cas.
#pragma once

#include "Carte/FenetreCarte.h"
#include "Lancement/FluxCarte.h"
#include "fakes/ApplicationFactice.h"
#include "fakes/BoucleVirtuelle.h"
#include "fakes/CaptureJournal.h"
#include "fakes/EcranFactice.h"
#include "fakes/FauxContextes.h"
#include "fakes/FauxHasard.h"
#include "fakes/FauxServices.h"
#include "fakes/PreferencesMemoire.h"
#include "fakes/TrousseauMemoire.h"
#include "Trousseau/Trousseau.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Joins the real card flow, window and model to fake services that share one virtual clock, so
// that a test can play a whole opening without waiting. A test sets the fields, calls entrer, then
// moves time with jusqua and acts through poster, taperCode or premiereImage; the flow calls back
// into services(), which records events, tools and statuses and builds the window on request.
// Settings read by services(), such as apresImage, must be in place before entrer. etat() needs
// entrer to have returned, and modele() needs the window to have been opened. PrintTo makes
// GoogleTest show a state by name and message.
inline void PrintTo(const Etat& etat, std::ostream* sortie)
{
    *sortie << nomCas(etat.cas);
    if (etat.message) *sortie << "(\"" << *etat.message << "\")";
}

using Arguments = std::vector<std::string>;

inline const std::string copieFM = "/usr/share/applications/filemaker-pro-21.desktop";
inline const std::string executablePavoix = "/opt/pavoix/bin/pavoix";

struct Monde {
    // Declared first because the members below are built with a reference to it; it is also
    // destroyed after them, so the window and the flow go while their loop still exists.
    BoucleVirtuelle boucle;
    FauxCentreAvis avis{boucle};
    ApplicationFactice fm;
    TrousseauMemoire magasin;
    FauxHasard hasard;
    // Ticket times follow the virtual clock: at virtual second 3 the trousseau reads 1800000003.
    // The lambda holds this, so a Monde must stay where it was built.
    Trousseau trousseau{magasin, hasard, [this] { return 1.8e9 + boucle.maintenant(); }};
    PreferencesMemoire preferences;
    FausseApplication application;
    FausseSession session{boucle};
    FauxSons sons;
    FauxContextes contextes{boucle};
    EcranFactice ecran{boucle};
    CaptureJournal journal;

    // Les outils lancés (le propre exécutable) ; pidOutil -1 : le départ échoue.
    std::optional<std::string> executable = executablePavoix;
    pid_t pidOutil = 4321;
    struct Outil {
        std::string chemin;
        Arguments arguments;
        double heure;
    };
    std::vector<Outil> outils;

    std::vector<std::string> evenements;  // "maj", "fenetre", dans l'ordre
    std::vector<int> statuts;
    // Filled together with statuts: the same index gives a status and the virtual time at which it
    // arrived.
    std::vector<double> heuresStatut;
    struct Recus {
        std::optional<std::string> prenom;
        std::string raison;
        std::optional<double> duree;
        bool rideau = true;
        std::optional<double> relais;
        bool enrolement = false;
    } recus;
    std::unique_ptr<FenetreCarte> fenetre;
    std::shared_ptr<FluxCarte> flux;

    ServicesLancement services()
    {
        return {boucle,
                avis,
                fm,
                trousseau,
                preferences,
                [this] { evenements.push_back("maj"); },
                [this] { return executable; },
                [this](const std::string& chemin, const Arguments& a) { return lancerOutil(chemin, a); },
                [this](ParametresFenetre p) { ouvrirFenetre(std::move(p)); },
                [this](int statut) {
                    statuts.push_back(statut);
                    heuresStatut.push_back(boucle.maintenant());
                },
                apresImage ? std::function<void(std::function<void()>)>([this](std::function<void()> f) {
                    // Holds the work back until the test calls premiereImage. Without apresImage
                    // the flow receives a null service instead of this one.
                    enAttenteImage.push_back(std::move(f));
                })
                           : nullptr,
                [this](std::function<void(const std::string&)> f) { arret = std::move(f); },
                [this](std::function<void()> f) { perteEcran = std::move(f); }};
    }
    // Ce que le flux a inscrit pour les signaux d'arrêt et la perte de l'écran.
    std::function<void(const std::string&)> arret;
    // Empty until the flow registers its handler; calling it before then throws
    // std::bad_function_call.
    std::function<void()> perteEcran;
    // Avec apresImage, ce que le flux remet à la première image attend premiereImage().
    bool apresImage = false;
    std::vector<std::function<void()>> enAttenteImage;
    void premiereImage()
    {
        evenements.push_back("image");
        // The list is emptied before anything runs, so work queued by one of these functions waits
        // for the next image and does not disturb the loop.
        auto attente = std::move(enAttenteImage);
        enAttenteImage.clear();
        for (auto& f : attente) f();
    }

    FluxCarte& entrer(DemandeLancement demande)
    {
        // flux is assigned only once FluxCarte::entrer returns, so callbacks that run during that
        // call must not use etat().
        flux = FluxCarte::entrer(services(), std::move(demande));
        return *flux;
    }
    static DemandeLancement carte(bool parCode = false) { return {copieFM, parCode, std::nullopt, std::nullopt}; }
    // A request with no FileMaker copy, always by code.
    static DemandeLancement essai() { return {std::nullopt, true, std::nullopt, std::nullopt}; }

    Connexion& modele() { return *fenetre->modele(); }
    const FluxCarte::EtatFlux& etat() const { return flux->etat(); }
    void jusqua(double t) { boucle.tournerJusqua(t); }
    void poster(const char* nom)
    {
        avis.poster(nom);
        boucle.executerDu();
    }
    void taperCode(const std::string& code)
    {
        modele().chiffres = code;
        modele().soumettreCode();
    }
    // La charge du ticket rangé (sans l'heure), ou rien.
    std::optional<std::string> ticket() const
    {
        const auto* e = magasin.trouver("ticket");
        if (!e) return std::nullopt;
        // Cuts at the first space: "refus 1800000000" gives "refus". A value without a space is
        // returned whole.
        return e->donnees.substr(0, e->donnees.find(' '));
    }
    int occurrences(const std::string& ligne) const
    {
        const auto m = journal.messages();
        return static_cast<int>(std::count(m.begin(), m.end(), ligne));
    }
    bool note(const std::string& ligne) const { return occurrences(ligne) > 0; }
    // Les lignes de fermeture de la carte.
    std::vector<std::string> fermetures() const
    {
        std::vector<std::string> liste;
        for (const auto& m : journal.messages())
            if (m.starts_with("carte du lanceur refermée : ")) liste.push_back(m);
        return liste;
    }

private:
    void ouvrirFenetre(ParametresFenetre p)
    {
        evenements.push_back("fenetre");
        // Copied before p is moved into the window, since its contents cannot be relied on
        // afterwards.
        recus = {p.prenom, p.raison, p.duree, p.rideau, p.relais, p.enrolement};
        // The window's own tool launcher always fails with -1 and records nothing, so each entry
        // in outils comes from the flow.
        ServicesFenetre s{boucle, avis, ecran, [this] { return executable; },
                          [](const std::string&, const Arguments&) -> pid_t { return -1; }};
        ServicesConnexion m{boucle, avis, application, session, sons, [this] { return contextes.creer(); }};
        fenetre = std::make_unique<FenetreCarte>(std::move(s), std::move(m), std::move(p));
        fenetre->montrer();
        fenetre->modele()->demarrer();
    }

    // Le verbe lancé joue son rôle 0,1 s plus tard : "code" prend le ticket et poste
    // ticket-consomme (inconnu sans ticket de code), "code-refuse" poste code-refuse.
    pid_t lancerOutil(const std::string& chemin, const Arguments& a)
    {
        // Recorded before the pid is looked at, so a failed start also leaves its trace, but it
        // posts no notice later.
        outils.push_back({chemin, a, boucle.maintenant()});
        if (pidOutil <= 0) return pidOutil;
        // The arguments are captured by copy because the reference may be gone when this runs. A
        // tool started at 2.0 answers at 2.1; one with other arguments gets a pid but posts
        // nothing.
        boucle.apres(0.1, [this, a] {
            if (a == Arguments{"code"}) {
                const auto charge = trousseau.prendreTicket();
                // A ticket with another charge, such as "refus", counts as unknown, just like no
                // ticket at all.
                avis.poster(charge && charge->starts_with("code:") ? NomsAvis::avisTicket : NomsAvis::avisInconnu);
            } else if (a == Arguments{"code-refuse"}) {
                avis.poster(NomsAvis::avisCodeRefuse);
            }
        });
        return pidOutil;
    }
};
