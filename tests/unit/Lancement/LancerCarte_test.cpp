// L'ouverture identifiée sur l'horloge virtuelle : chaque minuteur et chaque garde à son
// instant exact, constantes inchangées. Une empreinte reconnue arrive à 0,6 s (armement) ;
// le modèle finit 1,25 s plus tard, d'où la tentative à 1,85 s.
#include "Monde.h"

#include "Lancement/FileMaker.h"
#include "Socle/NomsAvis.h"

#include <gtest/gtest.h>


namespace {

// Half-width of the bracket around an instant: a test reads the state at t - eps, where nothing
// may have happened yet, then at t + eps, where it must have. An event one hundredth of a second
// early or late fails.
constexpr double eps = 0.001;
constexpr double succes = 0.6;
constexpr double tentative = 0.6 + 1.25;
// Time between the closing of the card and the exit status: a card closed at 27 s gives its status
// at 27.28 s.
constexpr double fondu = 0.28;

using Lignes = std::vector<std::string>;

// FileMaker prélancé, en marche et prêt ; une empreinte reconnue dès la première lecture.
void empreintePrete(Monde& m)
{
    // Callers prepare this before entrer, because the entry already looks at FileMaker and arms
    // the fingerprint reader.
    m.fm.installees.push_back({copieFM, "21.0"});
    // 100 is the process number that the tests later expect in quittees when this copy is asked to
    // quit.
    m.fm.enMarche.push_back({100, true});
    // The last value is the delay between arming and recognition: 0.0 puts the success at 0.6 s
    // exactly.
    m.contextes.script.push_back({true, 0, 0.0});
}

TEST(LancerCarte, EntreeEtParametresDeLaCarte)
{
    struct Cas {
        const char* nom;
        DemandeLancement demande;
        std::optional<std::string> prelancement;  // le réglage rangé
        bool gardeLaMain;
        size_t prelancements;
        std::vector<std::string> evenements;
        Etat etatModele;
    };
    // A missing setting counts as "1", and "0" turns the hidden start off without touching the
    // update check. A trial overrides the setting: with "1" stored it still starts nothing and
    // checks nothing.
    const Cas cas[] = {
        {"empreinte, prélancement par défaut", Monde::carte(false), std::nullopt, true, 1, {"maj", "fenetre"},
         Etat::attente()},
        {"prélancement coupé", Monde::carte(false), "0", false, 0, {"maj", "fenetre"}, Etat::attente()},
        {"par code", Monde::carte(true), "1", true, 1, {"maj", "fenetre"}, Etat::code()},
        {"essai : ni FileMaker ni mise à jour", Monde::essai(), "1", false, 0, {"fenetre"}, Etat::code()},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Monde m;
        // The key is written only when the case gives a value, so that the first case really goes
        // through the default.
        if (c.prelancement) m.preferences.valeurs["prelancement"] = *c.prelancement;
        auto demande = c.demande;
        demande.prenom = "Léa";
        demande.duree = 30.0;
        auto& flux = m.entrer(demande);
        EXPECT_EQ(flux.prelance(), c.gardeLaMain);
        EXPECT_EQ(m.modele().gardeLaMain, c.gardeLaMain);
        // Le prélancement et la vérification de mise à jour précèdent la carte.
        EXPECT_EQ(m.evenements, c.evenements);
        // This vector constructor takes a count and a value: 1 gives one start of copieFM, 0 gives
        // an empty list.
        EXPECT_EQ(m.fm.demarragesCaches, std::vector<std::string>(c.prelancements, copieFM));
        EXPECT_EQ(m.occurrences("FileMaker démarré caché"), static_cast<int>(c.prelancements));
        EXPECT_EQ(m.recus.prenom, "Léa");
        EXPECT_EQ(m.recus.raison, "vous identifier");
        EXPECT_EQ(m.recus.duree, 30.0);
        EXPECT_FALSE(m.recus.rideau);
        EXPECT_FALSE(m.recus.relais);
        EXPECT_EQ(m.recus.enrolement, demande.parCode);
        EXPECT_EQ(m.modele().etat(), c.etatModele);
        // Generation 0 means that no attempt has begun. It goes up with each identification that
        // succeeds, and the guards use it to tell their own attempt from a later one.
        EXPECT_EQ(flux.etat().generation, 0);
        EXPECT_TRUE(m.fm.ouvertures.empty());
        EXPECT_FALSE(m.ticket());
    }
}

// Dans le lanceur, le démarrage caché et la vérification de mise à jour attendent la première
// image de la carte : ils ne la retardent pas. Une seule fois, et jamais la vérification en essai.
TEST(LancerCarte, DemarrageCacheEtMiseAJourApresLaPremiereImage)
{
    for (const bool essai : {false, true}) {
        SCOPED_TRACE(essai ? "essai" : "carte");
        Monde m;
        // Holds the deferred work until premiereImage() is called. In the entry test above, where
        // this is not set, "maj" comes before "fenetre"; here it must come after "image".
        m.apresImage = true;
        m.entrer(essai ? Monde::essai() : Monde::carte(false));
        EXPECT_EQ(m.evenements, std::vector<std::string>{"fenetre"});
        EXPECT_TRUE(m.fm.demarragesCaches.empty());
        EXPECT_EQ(m.occurrences("FileMaker démarré caché"), 0);
        m.premiereImage();
        // The second image shows that the deferred work is done once: it adds "image" to the
        // events but no second "maj" and no second start.
        m.premiereImage();
        const std::vector<std::string> attendus = essai ? std::vector<std::string>{"fenetre", "image", "image"}
                                                        : std::vector<std::string>{"fenetre", "image", "maj", "image"};
        EXPECT_EQ(m.evenements, attendus);
        EXPECT_EQ(m.fm.demarragesCaches, std::vector<std::string>(essai ? 0 : 1, copieFM));
        EXPECT_EQ(m.occurrences("FileMaker démarré caché"), essai ? 0 : 1);
    }
}

TEST(LancerCarte, EmpreinteAvecPrelancementPuisRegleDesVingtCinqSecondes)
{
    // Timeline: ticket and opening at 0.6 s, attempt at 1.85 s, FileMaker seen ready at the 2 s
    // tick, card closed at 2 + 25 = 27 s, status at 27.28 s.
    Monde m;
    empreintePrete(m);
    auto& flux = m.entrer(Monde::carte());

    m.jusqua(succes - eps);
    EXPECT_FALSE(m.ticket());
    m.jusqua(succes + eps);
    // The ticket is set and the file opened at recognition, without waiting for the success
    // animation. FileMaker thus gains the 1.25 s that the card still spends on showing the
    // success.
    EXPECT_EQ(m.ticket(), "ok");
    EXPECT_EQ(m.magasin.bornes, std::vector<double>{Trousseau::tempsVerbe}) << "ticket posé sous une séance";
    EXPECT_EQ(m.fm.ouvertures, (std::vector<std::pair<std::string, std::string>>{{copieFM, adresseOrmiane()}}));
    EXPECT_TRUE(m.note("identifié : fichier ouvert dans FileMaker, déjà démarré"));
    EXPECT_EQ(m.modele().etat(), Etat::succes());

    m.jusqua(tentative - eps);
    EXPECT_EQ(m.modele().etat(), Etat::succes());
    EXPECT_EQ(flux.etat().generation, 0);
    m.jusqua(tentative + eps);
    EXPECT_EQ(m.modele().etat(), Etat::ouverture());
    EXPECT_EQ(m.modele().etape(), "Connexion à Ormiane…");
    EXPECT_EQ(flux.etat().generation, 1);

    // Vu prêt au premier tic d'une tentative (2 s), pas pendant l'identification.
    m.jusqua(2 + eps);
    // The step timer ticks on whole seconds counted from the entry, not from the attempt.
    // pretDepuis takes the time of the tick that saw FileMaker ready, and the 25 seconds run from
    // there.
    EXPECT_EQ(flux.etat().pretDepuis, 2.0);
    m.jusqua(27 - eps);
    EXPECT_TRUE(m.fermetures().empty());
    EXPECT_EQ(m.fm.activations, 0);
    m.jusqua(27 + eps);
    EXPECT_EQ(m.fermetures(), Lignes{"carte du lanceur refermée : FileMaker prêt depuis 25 secondes, ticket non utilisé"});
    EXPECT_EQ(m.fm.activations, 1);
    EXPECT_EQ(m.ecran.fondus, 1);
    EXPECT_TRUE(m.statuts.empty());
    m.jusqua(27 + fondu + eps);
    EXPECT_EQ(m.statuts, std::vector<int>{0});

    // La garde des 120 s de cette tentative tombe ensuite sans effet.
    m.jusqua(200);
    // That guard falls at 1.85 + 120 = 121.85 s, long after the closing, so 200 s is late enough
    // to catch a second status or closing line.
    EXPECT_EQ(m.statuts, std::vector<int>{0});
    EXPECT_EQ(m.fermetures().size(), 1u);
    EXPECT_TRUE(m.fm.quittees.empty());
}

TEST(LancerCarte, SansPrelancementDemarrageJusquaCeQueFileMakerSoitPret)
{
    // Timeline: FileMaker appears at 3.5 s, becomes ready at 6.5 s, is seen ready at the 7 s tick,
    // and the card closes at 7 + 25 = 32 s.
    Monde m;
    m.preferences.valeurs["prelancement"] = "0";
    m.contextes.script.push_back({true, 0, 0.0});
    m.entrer(Monde::carte());

    m.jusqua(succes + eps);
    EXPECT_TRUE(m.note("identifié : FileMaker lancé sous le voile"));
    // With the setting at "0" nothing was started at the entry, so it is the opening of the file
    // itself that launches FileMaker, hence the other wording in the journal.
    EXPECT_TRUE(m.fm.demarragesCaches.empty());
    EXPECT_EQ(m.fm.ouvertures.size(), 1u);
    m.jusqua(tentative + eps);
    EXPECT_EQ(m.modele().etape(), "Démarrage de FileMaker…");

    // En marche mais encore en train de démarrer : toujours « Démarrage ».
    m.jusqua(3.5);
    m.fm.enMarche.push_back({100, false});
    m.jusqua(6.5);
    EXPECT_EQ(m.modele().etape(), "Démarrage de FileMaker…");
    m.fm.enMarche[0].pret = true;
    // Ready since 6.5 s, but the text changes only when the next tick looks at FileMaker.
    m.jusqua(7 - eps);
    EXPECT_EQ(m.modele().etape(), "Démarrage de FileMaker…");
    m.jusqua(7 + eps);
    EXPECT_EQ(m.modele().etape(), "Connexion à Ormiane…");
    EXPECT_EQ(m.flux->etat().pretDepuis, 7.0);

    // 25 s après la première fois vu prêt, pas après le début de la tentative.
    m.jusqua(32 - eps);
    EXPECT_TRUE(m.fermetures().empty());
    m.jusqua(32 + fondu + eps);
    EXPECT_EQ(m.fermetures(), Lignes{"carte du lanceur refermée : FileMaker prêt depuis 25 secondes, ticket non utilisé"});
    EXPECT_EQ(m.statuts, std::vector<int>{0});
    EXPECT_EQ(m.heuresStatut[0], 32 + fondu);
}

// Chaque tentative suivie d'avis de la solution : le texte d'étape, et les avis qui ne
// concernent pas la tentative (code refusé, enrôlé après une empreinte) n'y changent rien.
TEST(LancerCarte, TexteDEtapeSelonLaTentativeEtLesAvis)
{
    // A page attempt also enters by code, then leaves the code field through versPage(). It
    // carries no code, so it is treated like a fingerprint for the notices about codes and
    // enrolment.
    enum class Mode { empreinte, code, page };
    struct Cas {
        const char* nom;
        Mode mode;
        std::vector<const char*> avis;
        const char* etape;
        std::optional<std::string> prenom;
        Lignes notees;
        Lignes absentes;
    };
    // The same ticket notice gives two texts: after a code the code has yet to be verified, while
    // after a fingerprint or the page the session is already opening. Enrolment counts only after
    // a code, and is accepted even when no ticket notice came before it.
    const Cas cas[] = {
        {"code, aucun avis", Mode::code, {}, "Connexion à Ormiane…", std::nullopt, {}, {"ticket pris par Ormiane"}},
        {"code, ticket pris", Mode::code, {NomsAvis::avisTicket}, "Vérification du code…", std::nullopt,
         {"ticket pris par Ormiane"}, {}},
        {"code, ticket puis enrôlé", Mode::code, {NomsAvis::avisTicket, NomsAvis::avisEnrole},
         "Ouverture de votre session…", "Léa", {"ticket pris par Ormiane", "Mac enrôlé"}, {}},
        {"code, enrôlé", Mode::code, {NomsAvis::avisEnrole}, "Ouverture de votre session…", "Léa", {"Mac enrôlé"}, {}},
        {"empreinte, ticket pris", Mode::empreinte, {NomsAvis::avisTicket}, "Ouverture de votre session…",
         std::nullopt, {"ticket pris par Ormiane"}, {}},
        {"empreinte, enrôlé et code refusé ignorés", Mode::empreinte,
         {NomsAvis::avisEnrole, NomsAvis::avisCodeRefuse}, "Connexion à Ormiane…", std::nullopt, {},
         {"Mac enrôlé", "code refusé par Ormiane"}},
        {"page, ticket pris", Mode::page, {NomsAvis::avisTicket}, "Ouverture de votre session…", std::nullopt,
         {"ticket pris par Ormiane"}, {}},
        {"page, enrôlé et code refusé ignorés", Mode::page, {NomsAvis::avisEnrole, NomsAvis::avisCodeRefuse},
         "Connexion à Ormiane…", std::nullopt, {}, {"Mac enrôlé", "code refusé par Ormiane"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Monde m;
        empreintePrete(m);
        // The first name is stored in every case, so an empty prenom() in the model proves that
        // the card reads it only when an enrolment is accepted.
        m.preferences.valeurs["prenom"] = "Léa";
        m.entrer(Monde::carte(c.mode != Mode::empreinte));
        m.jusqua(1);
        if (c.mode == Mode::code) m.taperCode("123456");
        if (c.mode == Mode::page) m.modele().versPage();
        m.jusqua(3);
        ASSERT_EQ(m.flux->etat().generation, 1);
        EXPECT_EQ(m.flux->etat().modeCode, c.mode == Mode::code);
        EXPECT_EQ(m.flux->etat().modePage, c.mode == Mode::page);
        // Three outcomes in one expression: the code, "ok" for a fingerprint, or nothing for the
        // page. The last branch needs its type spelled out so that the whole expression becomes an
        // optional.
        const std::optional<std::string> ticket =
            c.mode == Mode::code ? "code:123456" : c.mode == Mode::empreinte ? "ok" : std::optional<std::string>();
        EXPECT_EQ(m.ticket(), ticket) << "la page de connexion s'ouvre sans ticket";
        EXPECT_EQ(m.fm.ouvertures.size(), 1u);
        for (const char* avis : c.avis) m.poster(avis);
        EXPECT_EQ(m.modele().etape(), c.etape);
        EXPECT_EQ(m.modele().prenom(), c.prenom);
        for (const auto& l : c.notees) EXPECT_EQ(m.occurrences(l), 1) << l;
        for (const auto& l : c.absentes) EXPECT_FALSE(m.note(l)) << l;
        // Rien d'autre : ni retour au code, ni FileMaker quitté, ni fermeture.
        m.jusqua(5);
        EXPECT_EQ(m.modele().etat(), Etat::ouverture());
        EXPECT_EQ(m.modele().etape(), c.etape);
        EXPECT_FALSE(m.flux->etat().redemarrage);
        EXPECT_TRUE(m.fm.quittees.empty());
        EXPECT_TRUE(m.fermetures().empty());
    }
}

TEST(LancerCarte, InconnuSelonLaTentative)
{
    struct Cas {
        const char* nom;
        bool parCode;
        bool page;
        std::optional<std::string> fermeture;
    };
    // The same notice closes the card when the user is already past the code step, and only after
    // a fingerprint does it lead to asking for a code.
    const Cas cas[] = {
        {"page de connexion", true, true, "carte du lanceur refermée : page de connexion affichée"},
        {"code", true, false, "carte du lanceur refermée : code périmé avant d'être lu"},
        {"empreinte", false, false, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Monde m;
        empreintePrete(m);
        m.entrer(Monde::carte(c.parCode));
        m.jusqua(1);
        if (c.parCode) {
            if (c.page) m.modele().versPage();
            else m.taperCode("123456");
        }
        m.jusqua(3);
        m.poster(NomsAvis::avisInconnu);
        // Goes past the fade, to 3.28 s and a little more, so that in the fingerprint case an
        // empty status list really means that no closing was begun.
        m.jusqua(3 + fondu + eps);
        if (c.fermeture) {
            EXPECT_EQ(m.fermetures(), Lignes{*c.fermeture});
            EXPECT_EQ(m.statuts, std::vector<int>{0});
            EXPECT_FALSE(m.note("Mac inconnu d'Ormiane : la carte demande un code"));
        } else {
            EXPECT_TRUE(m.fermetures().empty());
            EXPECT_TRUE(m.statuts.empty());
            EXPECT_EQ(m.modele().etat(), Etat::code());
        }
    }
}

// avisInconnu après une empreinte : code demandé sans message, FileMaker quitté 1 s plus
// tard, sondé toutes les 0,25 s, puis prélancé de nouveau pour le code attendu.
TEST(LancerCarte, InconnuApresEmpreinteRedemarreFileMaker)
{
    Monde m;
    empreintePrete(m);
    m.entrer(Monde::carte());
    m.jusqua(10);
    m.poster(NomsAvis::avisInconnu);
    EXPECT_TRUE(m.note("Mac inconnu d'Ormiane : la carte demande un code"));
    EXPECT_EQ(m.modele().etat(), Etat::code());
    // An unknown Mac is not a wrong code: the card does not shake and no failure sound is added to
    // the success sound of the fingerprint.
    EXPECT_EQ(m.modele().secousses(), 0);
    EXPECT_EQ(m.sons.joues, std::vector<std::string>{"reussite"});
    EXPECT_TRUE(m.flux->etat().redemarrage);

    m.jusqua(11 - eps);
    EXPECT_TRUE(m.fm.quittees.empty());
    m.jusqua(11 + eps);
    // The request goes out at 10 + 1 = 11 s, and the polling every 0.25 s starts from there.
    EXPECT_EQ(m.fm.quittees, std::vector<int>{100});

    m.jusqua(12.1);
    // Ticks fall at 11.25, 11.5, 11.75, 12.0 and 12.25 s. A departure at 12.1 s is therefore
    // noticed at 12.25 s, not before.
    m.fm.enMarche.clear();  // FileMaker est parti entre le 4e et le 5e tic
    m.jusqua(12.25 - eps);
    EXPECT_FALSE(m.note("FileMaker quitté"));
    EXPECT_EQ(m.fm.demarragesCaches.size(), 1u);
    m.jusqua(12.25 + eps);
    EXPECT_EQ(m.occurrences("FileMaker quitté"), 1);
    EXPECT_FALSE(m.flux->etat().redemarrage);
    // One start from the entry, one after the departure. The second happens because no code was
    // waiting at that moment.
    EXPECT_EQ(m.fm.demarragesCaches, (std::vector<std::string>{copieFM, copieFM}));
    EXPECT_EQ(m.fm.quittees, std::vector<int>{100}) << "une seule demande de quitter";

    // Le nouveau FileMaker prêt ; un code à 20 s : les 25 s comptent depuis cette tentative.
    m.fm.enMarche.push_back({200, true});
    m.jusqua(20);
    m.taperCode("123456");
    m.jusqua(21 + eps);
    // The new attempt forgets the readiness seen at 2 s. If that value were kept, the 25 seconds
    // would already be over and the card would close at the first tick; instead it closes at 21 +
    // 25 = 46 s.
    EXPECT_EQ(m.flux->etat().pretDepuis, 21.0);
    m.jusqua(46 - eps);
    EXPECT_TRUE(m.fermetures().empty());
    m.jusqua(46 + eps);
    EXPECT_EQ(m.fermetures(), Lignes{"carte du lanceur refermée : FileMaker prêt depuis 25 secondes, ticket non utilisé"});
    EXPECT_EQ(m.occurrences("FileMaker quitté"), 1);
}

// Un code tapé pendant le redémarrage n'est remis qu'une fois FileMaker parti ; un second
// code tapé entre-temps remplace le premier.
TEST(LancerCarte, CodeTapePendantLeRedemarrageRemisApresLeDepart)
{
    Monde m;
    empreintePrete(m);
    m.entrer(Monde::carte());
    m.jusqua(10);
    m.poster(NomsAvis::avisInconnu);
    // Half a second after the notice, so before the request to quit at 11 s: the old FileMaker is
    // still running and must not receive the code.
    m.jusqua(10.5);
    m.taperCode("111111");
    EXPECT_EQ(m.flux->etat().codeEnAttente, "111111");
    // The attempt is counted as soon as the code is typed and the card shows the opening at once,
    // although the code itself is only kept in codeEnAttente.
    EXPECT_EQ(m.flux->etat().generation, 2);
    EXPECT_EQ(m.modele().etat(), Etat::ouverture());
    m.jusqua(10.8);
    // The card left the code field with the first code, so it must be brought back before another
    // can be typed.
    m.modele().demanderCode();
    m.taperCode("222222");
    EXPECT_EQ(m.flux->etat().codeEnAttente, "222222");

    m.jusqua(11.6);
    // Gone at 11.6 s, seen at the tick of 11.75 s, the third after the request.
    m.fm.enMarche.clear();
    m.jusqua(11.75 - eps);
    EXPECT_EQ(m.ticket(), "ok") << "aucun code avant le départ de FileMaker";
    EXPECT_EQ(m.fm.ouvertures.size(), 1u);
    m.jusqua(11.75 + eps);
    EXPECT_TRUE(m.note("FileMaker quitté"));
    EXPECT_EQ(m.ticket(), "code:222222");
    // One opening for the fingerprint and one for the code. A third would mean that the replaced
    // code had been delivered too.
    EXPECT_EQ(m.fm.ouvertures.size(), 2u);
    EXPECT_EQ(m.occurrences("code saisi : fichier ouvert dans FileMaker, sous le voile"), 1);
    EXPECT_FALSE(m.flux->etat().codeEnAttente);
    EXPECT_EQ(m.fm.demarragesCaches.size(), 1u) << "le code remis, FileMaker n'est pas prélancé";
}

TEST(LancerCarte, FileMakerQuiNeQuittePasAttenduQuatreVingtUnTics)
{
    Monde m;
    empreintePrete(m);
    m.entrer(Monde::carte());
    m.jusqua(10);
    m.poster(NomsAvis::avisInconnu);
    // 11 + 81 × 0.25 = 31.25 s. The copy stays in the running list throughout, so only the limit
    // on the number of ticks can end the wait.
    const double dernier = 11 + 81 * 0.25;
    m.jusqua(dernier - eps);
    EXPECT_FALSE(m.note("FileMaker quitté"));
    EXPECT_TRUE(m.flux->etat().redemarrage);
    EXPECT_EQ(m.fm.demarragesCaches.size(), 1u);
    m.jusqua(dernier + eps);
    EXPECT_EQ(m.occurrences("FileMaker quitté"), 1);
    EXPECT_FALSE(m.flux->etat().redemarrage);
    // At the limit the flow goes on as after a departure: the restart ends and a hidden start
    // follows, without a second request to quit.
    EXPECT_EQ(m.fm.demarragesCaches.size(), 2u);
    EXPECT_EQ(m.fm.quittees, std::vector<int>{100});
    // Far beyond the limit, to show that the polling has stopped and does not write its line
    // again.
    m.jusqua(100);
    EXPECT_EQ(m.occurrences("FileMaker quitté"), 1);
}

// La garde des 120 s d'une tentative ancienne, tombant dans une nouvelle, ne fait rien ;
// celle de la nouvelle ferme 120 s après elle.
TEST(LancerCarte, GardeDesDeuxMinutesDUneTentativeAncienne)
{
    Monde m;
    // With no FileMaker running, the restart ends at its first tick, 11.25 s, and the 25-second
    // rule never starts for want of a ready copy. The two-minute guard is then the only one that
    // can close the card.
    m.preferences.valeurs["prelancement"] = "0";
    m.contextes.script.push_back({true, 0, 0.0});
    m.entrer(Monde::carte());
    m.jusqua(10);
    m.poster(NomsAvis::avisInconnu);
    m.jusqua(11.25 + eps);
    EXPECT_TRUE(m.note("FileMaker quitté"));
    m.jusqua(100);
    m.taperCode("123456");
    EXPECT_EQ(m.flux->etat().generation, 2);
    EXPECT_EQ(m.ticket(), "code:123456");

    // The first attempt's guard falls at 121.85 s, while attempt 2, begun at 100 s, is under way.
    // It belongs to generation 1, so it must leave the card open.
    m.jusqua(tentative + 120 + eps);
    EXPECT_TRUE(m.fermetures().empty());
    // 100 + 120 = 220 s, counted from the second code.
    m.jusqua(220 - eps);
    EXPECT_TRUE(m.fermetures().empty());
    m.jusqua(220 + fondu + eps);
    EXPECT_EQ(m.fermetures(), Lignes{"carte du lanceur refermée : deux minutes sans signal"});
    EXPECT_EQ(m.statuts, std::vector<int>{0});
}

TEST(LancerCarte, UneMinuteApresLeTicketSansSignal)
{
    Monde m;
    empreintePrete(m);
    m.entrer(Monde::carte());
    m.jusqua(5);
    m.poster(NomsAvis::avisTicket);
    EXPECT_EQ(m.modele().etape(), "Ouverture de votre session…");
    // Le ticket est pris : la règle des 25 s (27 s) ne s'applique plus.
    m.jusqua(65 - eps);
    EXPECT_TRUE(m.fermetures().empty());
    m.jusqua(65 + fondu + eps);
    EXPECT_EQ(m.fermetures(), Lignes{"carte du lanceur refermée : une minute après le ticket, sans signal"});
    EXPECT_EQ(m.statuts, std::vector<int>{0});
}

TEST(LancerCarte, SignalDOrmianeFermeEtActiveFileMaker)
{
    Monde m;
    empreintePrete(m);
    m.entrer(Monde::carte());
    m.jusqua(5);
    m.poster(NomsAvis::avisFermer);
    EXPECT_EQ(m.fermetures(), Lignes{"carte du lanceur refermée : signal d'Ormiane"});
    // FileMaker comes to the front at the moment of the signal, without waiting for the fade; only
    // the status comes later, at 5.28 s.
    EXPECT_EQ(m.fm.activations, 1);
    EXPECT_TRUE(m.modele().depart());
    m.jusqua(5 + fondu + eps);
    EXPECT_EQ(m.statuts, std::vector<int>{0});
}

// Le signal ferme la carte d'un essai ; la fin de l'essai (qui ne teste que la tentative)
// atteint fermerCarte une seconde fois : une ligne, un fondu, un statut.
TEST(LancerCarte, FermerCarteAtteinteDeuxFois)
{
    Monde m;
    m.entrer(Monde::essai());
    m.jusqua(1);
    m.taperCode("123456");
    m.jusqua(5);
    m.poster(NomsAvis::avisFermer);
    m.poster(NomsAvis::avisFermer);
    // The code typed at 1 s would end the trial at 1 + 6.2 = 7.2 s. Running to 30 s makes that end
    // reach a card already closed by the signal.
    m.jusqua(30);
    EXPECT_EQ(m.fermetures(), Lignes{"carte du lanceur refermée : signal d'Ormiane"});
    EXPECT_EQ(m.ecran.fondus, 1);
    EXPECT_EQ(m.statuts, std::vector<int>{0});
    // A direct call with another reason, after the status was given, must still write no line and
    // start no fade.
    m.flux->fermerCarte("de nouveau");
    EXPECT_EQ(m.fermetures().size(), 1u);
    EXPECT_EQ(m.ecran.fondus, 1);
}

TEST(LancerCarte, EssaiJoueLaSolution)
{
    const double t = 1.0;  // le code soumis
    struct Cas {
        const char* nom;
        const char* code;
        bool executable;
        std::vector<Arguments> outils;
        std::optional<double> fermeture;  // après la soumission
        std::optional<std::string> raison;
        bool refuse;
    };
    // Without the executable no tool can send the refusal, so "000000" stays in opening until the
    // two-minute guard. Any other code is enrolled by the flow itself, hence the same end at 6.2 s
    // with or without it.
    const Cas cas[] = {
        {"000000 refusé", "000000", true, {{"code"}, {"code-refuse"}}, std::nullopt, std::nullopt, true},
        {"autre code enrôlé", "123456", true, {{"code"}}, 6.2, "fin de l'essai", false},
        {"000000 sans exécutable : deux minutes", "000000", false, {}, 120.0, "deux minutes sans signal", false},
        {"autre code sans exécutable : fin de l'essai", "123456", false, {}, 6.2, "fin de l'essai", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Monde m;
        m.preferences.valeurs["prenom"] = "Léa";
        if (!c.executable) m.executable.reset();
        // Ready from the start, so a trial that looked at FileMaker would apply the 25-second rule
        // and close the "000000" case without executable well before its 120 s.
        m.fm.enMarche.push_back({100, true});  // un FileMaker en marche, que l'essai ignore
        m.entrer(Monde::essai());
        m.jusqua(t);
        m.taperCode(c.code);
        EXPECT_EQ(m.modele().etape(), "Vérification du code…");
        EXPECT_TRUE(m.note("code saisi (essai : rien ne s'ouvre)"));
        EXPECT_EQ(m.ticket(), std::string("code:") + c.code);

        // Two steps follow the code: the "code" tool after 1.6 s, at 2.6 s, then the refusal or
        // the enrolment after 3.2 s, at 4.2 s. Nothing may show before each of them.
        m.jusqua(t + 1.6 - eps);
        EXPECT_TRUE(m.outils.empty());
        m.jusqua(t + 3.2 - eps);
        EXPECT_EQ(m.modele().etat(), Etat::ouverture());
        EXPECT_FALSE(m.modele().prenom());
        // Read 0.15 s after the second step, at 4.35 s, so that the tool launches and the state
        // that follows them are in.
        m.jusqua(t + 3.2 + 0.15);
        std::vector<Arguments> lances;
        for (const auto& o : m.outils) {
            EXPECT_EQ(o.chemin, executablePavoix);
            lances.push_back(o.arguments);
        }
        EXPECT_EQ(lances, c.outils);
        if (c.executable) {
            EXPECT_NEAR(m.outils[0].heure, t + 1.6, eps);
            EXPECT_FALSE(m.ticket()) << "le verbe code a pris le ticket";
        }
        if (c.refuse) {
            EXPECT_NEAR(m.outils[1].heure, t + 3.2, eps);
            EXPECT_EQ(m.modele().etat(), Etat::code("Code refusé"));
            EXPECT_TRUE(m.note("code refusé par Ormiane"));
        } else if (std::string(c.code) != "000000") {
            EXPECT_EQ(m.modele().etape(), "Ouverture de votre session…");
            EXPECT_EQ(m.modele().prenom(), "Léa");
        }
        if (c.fermeture) {
            m.jusqua(t + *c.fermeture - eps);
            EXPECT_TRUE(m.fermetures().empty());
            m.jusqua(t + *c.fermeture + fondu + eps);
            EXPECT_EQ(m.fermetures(), Lignes{"carte du lanceur refermée : " + *c.raison});
            EXPECT_EQ(m.statuts, std::vector<int>{0});
        } else {
            // Well past the two minutes of the attempt: once the card is back on the code, that
            // guard no longer closes it.
            m.jusqua(t + 200);
            EXPECT_TRUE(m.fermetures().empty());
            EXPECT_TRUE(m.statuts.empty());
        }
        // L'essai ne touche jamais à FileMaker.
        EXPECT_TRUE(m.fm.ouvertures.empty());
        EXPECT_TRUE(m.fm.quittees.empty());
        EXPECT_TRUE(m.fm.demarragesCaches.empty());
        EXPECT_EQ(m.fm.activations, 0);
        EXPECT_TRUE(m.evenements == std::vector<std::string>{"fenetre"});
    }
}

TEST(LancerCarte, AnnulerQuitteLeFileMakerPrelance)
{
    struct Cas {
        const char* nom;
        const char* prelancement;
        std::vector<int> quittees;
    };
    const Cas cas[] = {{"prélancé", "1", {100, 101}}, {"sans prélancement", "0", {}}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Monde m;
        m.preferences.valeurs["prelancement"] = c.prelancement;
        // Both copies are asked to quit, the one still starting included. Without the hidden
        // start, FileMaker is not the launcher's to close and is left running.
        m.fm.enMarche = {{100, true}, {101, false}};
        m.entrer(Monde::carte());
        m.jusqua(0.3);
        m.modele().annuler();
        m.jusqua(0.3 + fondu - eps);
        // Cancelling fades first; the request to quit and the status come together at 0.58 s.
        EXPECT_TRUE(m.fm.quittees.empty());
        EXPECT_TRUE(m.statuts.empty());
        m.jusqua(0.3 + fondu + eps);
        EXPECT_EQ(m.fm.quittees, c.quittees);
        // Status 1 marks a cancellation, where a closed card gives 0. No closing line is written
        // and FileMaker is not brought forward, since this path does not go through fermerCarte.
        EXPECT_EQ(m.statuts, std::vector<int>{1});
        EXPECT_TRUE(m.fermetures().empty());
        EXPECT_EQ(m.fm.activations, 0);
        EXPECT_FALSE(m.ticket());
    }
}

}  // namespace
