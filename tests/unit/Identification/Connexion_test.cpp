/*
 * Drives the Connexion model through its states on a virtual clock and compares states, log lines,
 * sounds, attempts and endings with tables of expected values. The fixture builds the model on
 * fake services and records its callbacks; a test then starts it, moves the clock to just before
 * and just after a due time, and checks both sides. Fakes answer through the same loop, so an
 * answer becomes visible once the loop has run. Tests that loop over cases share the clock and the
 * records, so they measure from the current instant, clear what they compare, and release the
 * model before running the clock past its remaining delays.
 */
#include "Identification/Connexion.h"

#include "fakes/BoucleVirtuelle.h"
#include "fakes/CaptureJournal.h"
#include "fakes/FauxContextes.h"
#include "fakes/FauxServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>

// Googletest finds this by argument-dependent lookup, so it has to stand in the namespace of Etat
// and outside the anonymous one below. Without it a failed comparison would not show the state by
// its case name.
void PrintTo(const Etat& etat, std::ostream* sortie)
{
    *sortie << nomCas(etat.cas);
    // The message is optional and takes part in the comparisons, so code without a message and
    // code("Code refusé") must print differently for a failure to be readable.
    if (etat.message) *sortie << "(\"" << *etat.message << "\")";
}

namespace {

using Lignes = std::vector<std::string>;
using Fin = std::pair<bool, std::string>;
using Fins = std::vector<Fin>;

// Time from demarrer to the first reading. The tests write due times as sums from it, such as arme
// + 1.5. Those that build their own ServicesConnexion leave the delay out and still expect the
// first reading at this instant, so it must stay equal to the default of that field.
const double arme = delaiArmementParDefaut;
// Margin in seconds around a due time: one check falls this much before, the next this much after.
// It absorbs rounding in sums of doubles and stays far below the shortest gap tested here.
constexpr double epsilon = 0.001;

// What a test chooses before the model starts. The defaults give the fingerprint card: biometry
// present, no curtain, no enrolment, no preview. An empty dureeEssai means no automatic end, and
// an empty codeAutomatique means no digits typed by the model itself.
struct Reglage {
    bool biometrie = true;
    bool rideau = false;
    bool enrolement = false;
    bool apercu = false;
    std::optional<double> dureeEssai;
    std::optional<std::string> prenom;
    std::optional<std::string> codeAutomatique;
};

// Le banc : le modèle et tous ses faux services, sur une horloge virtuelle.
class Banc : public ::testing::Test {
protected:
    // Runs after each test body, so the rule of one reading at a time per context is checked even
    // where a test does not mention it. It sees the fixture's contexts; a test that builds its own
    // FauxContextes is outside this check.
    void TearDown() override
    {
        EXPECT_EQ(contextes.chevauchements(), 0) << "une seule lecture à la fois par contexte";
    }

public:
    // Builds the model without starting it. Calling it again replaces the previous model, so a
    // reference obtained earlier must no longer be used. The fixture's counters and lists are not
    // cleared here: a test that loops over cases has to do that itself.
    Connexion& creer(const Reglage& r = {})
    {
        // Set before the model exists, because contexts come from this fake through the lambda
        // below and the answer about biometry must already be in place when the model asks.
        contextes.biometrie = r.biometrie;
        modele = Connexion::creer(ServicesConnexion{boucle, avis, application, session, sons,
                                                    [this] { return contextes.creer(); }, arme, r.codeAutomatique},
                                  r.prenom, "vous identifier", r.apercu);
        // These properties are read by demarrer to choose the first state and the delays to post,
        // so they are written between creation and start.
        modele->rideau = r.rideau;
        modele->enrolement = r.enrolement;
        modele->dureeEssai = r.dureeEssai;
        // Endings are appended, not overwritten: a model that finished twice would leave two
        // entries, which is what the many checks on the whole list or on its size rely on.
        modele->surFin = [this](bool ok, const std::string& cause) { fins.emplace_back(ok, cause); };
        modele->surReussite = [this] { ++reussites; };
        modele->surCode = [this](const std::string& code) { codes.push_back(code); };
        modele->surPage = [this] { ++pages; };
        return *modele;
    }

    // Creates and starts in one step. Delays posted by an earlier model stay on the shared loop,
    // so a case that follows another first releases the old model and lets them fall.
    Connexion& demarrer(const Reglage& r = {})
    {
        creer(r).demarrer();
        return *modele;
    }

    // Jusqu'à l'instant t (secondes depuis le début du test).
    void jusqua(double t) { boucle.tournerJusqua(t); }

    // Looks for a whole line, compared exactly, in the log kept since the last vider. Reading
    // through nouveaux does not remove lines from this history, which is why occurrences can still
    // count lines from an earlier phase of the same test.
    bool journalContient(const std::string& ligne) const
    {
        const auto m = journal.messages();
        return std::find(m.begin(), m.end(), ligne) != m.end();
    }
    int occurrences(const std::string& ligne) const
    {
        const auto m = journal.messages();
        return static_cast<int>(std::count(m.begin(), m.end(), ligne));
    }

    // The loop comes first because the fakes below are constructed with it. Members are destroyed
    // in reverse order, so the model, declared last, goes before the services it was given.
    BoucleVirtuelle boucle;
    FauxContextes contextes{boucle};
    FausseSession session{boucle};
    FauxSons sons;
    FausseApplication application;
    FauxCentreAvis avis{boucle};
    CaptureJournal journal;
    // One pair per call of surFin: whether the card succeeded, and the cause. A success carries an
    // empty cause; the failures seen here are "annule" and "refuse".
    Fins fins;
    int reussites = 0;
    Lignes codes;
    int pages = 0;
    // The fixture holds the sole lasting owner: LesDelaisNeTrouventPlusLeModeleLibere checks that
    // a reset here frees the model even while delays are pending.
    std::shared_ptr<Connexion> modele;
};

// --- Construction et démarrage

TEST_F(Banc, PrenomVideVautAbsent)
{
    // An empty string and a missing value must give the same result, so a view has one case of
    // absence to handle.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cas[] = {
        {std::nullopt, std::nullopt}, {"", std::nullopt}, {"Léa", "Léa"}};
    for (const auto& [donne, attendu] : cas) {
        Reglage r;
        r.prenom = donne;
        EXPECT_EQ(creer(r).prenom(), attendu);
    }
}

TEST_F(Banc, ValeursInitiales)
{
    // Created but not started: these are the values a view draws before demarrer. biometrie is
    // true at this point because the reader has not been asked yet; demarrer writes the real
    // answer.
    auto& m = creer();
    EXPECT_EQ(m.etat(), Etat::attente());
    EXPECT_EQ(m.tentative(), 0);
    EXPECT_EQ(m.secousses(), 0);
    EXPECT_FALSE(m.depart());
    EXPECT_FALSE(m.enPause());
    EXPECT_TRUE(m.biometrie());
    EXPECT_EQ(m.essaisRestants(), 5);
    EXPECT_EQ(m.chiffres(), "");
    EXPECT_EQ(m.etape(), "Ouverture de votre session…");
    EXPECT_EQ(m.raison(), "vous identifier");
    EXPECT_FALSE(m.attendCode());
    EXPECT_EQ(NomsAvis::longueurCode, 6);
    EXPECT_STREQ(NomsAvis::avisFermer, "fr.Norvane.Ormiane.Pavoix.fermer");
}

TEST_F(Banc, DemarrerChoisitLePremierEtat)
{
    // The last three columns are taken one second after the start: readings begun, observers of
    // the foreground, observers of the closing notice. They show which services each kind of start
    // uses, not just which state it shows.
    struct Cas {
        const char* nom;
        Reglage reglage;
        Etat etat;
        Lignes journal;
        int lecturesA1s;
        size_t observateursApplication;
        size_t observateursFermer;
    };
    Reglage rideau, enrolement, enrolementSansBio, bio, sansBio;
    rideau.rideau = true;
    enrolement.enrolement = true;
    enrolementSansBio.enrolement = true;
    enrolementSansBio.biometrie = false;
    sansBio.biometrie = false;
    // The curtain watches the closing notice and not the foreground; the other starts do the
    // reverse. Enrolment goes to the code with or without biometry and reads no finger. Without
    // biometry the card opens straight on the password.
    const Cas cas[] = {
        {"rideau", rideau, Etat::ouverture(), {"rideau ouvert"}, 0, 0, 1},
        {"enrôlement", enrolement, Etat::code(), {"carte d'enrôlement ouverte"}, 0, 1, 0},
        {"enrôlement sans biométrie", enrolementSansBio, Etat::code(), {"carte d'enrôlement ouverte"}, 0, 1, 0},
        {"biométrie", bio, Etat::attente(), {"fenêtre ouverte, Touch ID disponible"}, 1, 1, 0},
        {"sans biométrie", sansBio, Etat::saisie(), {"fenêtre ouverte, Touch ID indisponible"}, 0, 1, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case gets its own loop, contexts, application and notice centre, so the counts of
        // readings and observers start from zero. The log is the fixture's and is emptied instead.
        BoucleVirtuelle b;
        FauxContextes ctx{b};
        FausseApplication app;
        FauxCentreAvis centre{b};
        ctx.biometrie = c.reglage.biometrie;
        journal.vider();
        auto m = Connexion::creer(ServicesConnexion{b, centre, app, session, sons, [&] { return ctx.creer(); }},
                                  std::nullopt, "r", false);
        m->rideau = c.reglage.rideau;
        m->enrolement = c.reglage.enrolement;
        m->demarrer();
        EXPECT_EQ(m->etat(), c.etat);
        EXPECT_EQ(journal.messages(), c.journal);
        if (!c.reglage.rideau) {
            EXPECT_EQ(m->biometrie(), c.reglage.biometrie);
        }
        b.tournerJusqua(1.0);
        EXPECT_EQ(ctx.lectures(), c.lecturesA1s);
        EXPECT_EQ(app.observateurs(), c.observateursApplication);
        EXPECT_EQ(centre.observateurs(NomsAvis::avisFermer), c.observateursFermer);
    }
}

TEST_F(Banc, SecondDemarrerNeFaitRien)
{
    auto& m = demarrer();
    // The number of pending tasks is the witness here: a second start that posted its time limits
    // or its arming again would raise it, even if the state looked the same.
    const size_t taches = boucle.enAttente();
    journal.vider();
    m.demarrer();
    EXPECT_EQ(boucle.enAttente(), taches);
    EXPECT_EQ(application.observateurs(), 1u);
    EXPECT_TRUE(journal.messages().empty());
}

TEST_F(Banc, ApercuNeDemarreJamais)
{
    Reglage r;
    // The settings contradict the expected result on purpose: had demarrer gone on, enrolment
    // would give the code state and the missing reader would turn biometrie to false. The preview
    // keeps the initial values, posts no task and observes nothing.
    r.apercu = true;
    r.biometrie = false;
    r.enrolement = true;
    auto& m = demarrer(r);
    EXPECT_EQ(m.etat(), Etat::attente());
    EXPECT_TRUE(m.biometrie());
    EXPECT_EQ(boucle.enAttente(), 0u);
    EXPECT_EQ(application.observateurs(), 0u);
    EXPECT_TRUE(journal.messages().empty());
    // L'aperçu pose la carte en écrivant les propriétés.
    m.etat = Etat::code("Code refusé");
    // The digit filter belongs to the property, not to the started model, so it works in a preview
    // too: "12a3" loses its letter and becomes "123".
    m.chiffres = "12a3";
    EXPECT_EQ(m.etat(), Etat::code("Code refusé"));
    EXPECT_EQ(m.chiffres(), "123");
}

TEST(DelaiArmement, LectureDePavoixDelai)
{
    // The text must be a number from its first to its last character, otherwise the default 0.6
    // applies: a leading space, a trailing "s" or a decimal comma is enough to refuse it. "0" is a
    // valid delay and must not be taken for an absent one.
    const std::pair<const char*, double> cas[] = {
        {nullptr, 0.6}, {"1.5", 1.5}, {"abc", 0.6}, {"", 0.6},   {"0", 0.0},   {"2", 2.0},
        {" 1", 0.6},    {"1.5s", 0.6}, {"+1.5", 1.5}, {"1e-1", 0.1}, {"1,5", 0.6}, {"-", 0.6},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_DOUBLE_EQ(Connexion::lireDelaiArmement(texte), attendu) << (texte ? texte : "(absent)");
}

// --- Observation

TEST_F(Banc, ObservateursAvertisAvantLEcritureSansDedoublonnage)
{
    auto& m = creer();
    std::vector<std::pair<Propriete, Etat>> vus;
    {
        // The callback reads the state while it is being notified. The first write, attente to
        // saisie, records attente because observers run before the value changes; the second write
        // of the same value is still announced and records saisie. A view that wants the new value
        // therefore has to read it after the callback.
        auto abonnement = m.observer([&](Propriete p) { vus.emplace_back(p, m.etat()); });
        m.etat = Etat::saisie();
        m.etat = Etat::saisie();
        m.etape = "Connexion à Ormiane…";
        ASSERT_EQ(vus.size(), 3u);
        EXPECT_EQ(vus[0], std::make_pair(Propriete::etat, Etat::attente()));  // l'ancienne valeur
        EXPECT_EQ(vus[1], std::make_pair(Propriete::etat, Etat::saisie()));
        EXPECT_EQ(vus[2].first, Propriete::etape);
    }
    m.etat = Etat::code();  // abonnement détruit : plus d'avertissement
    EXPECT_EQ(vus.size(), 3u);
}

TEST_F(Banc, ChaqueOperationAvertitLesVues)
{
    std::vector<Propriete> vus;
    auto& m = creer();
    auto abonnement = m.observer([&](Propriete p) { vus.push_back(p); });
    m.demarrer();
    // The state is written, and announced, even though it remains attente. For parMotDePasse the
    // order checked below is pause, attempt, then state, so an observer may be called between
    // writes that belong to one operation and must not count on a consistent whole.
    EXPECT_EQ(vus, (std::vector<Propriete>{Propriete::biometrie, Propriete::etat}));
    vus.clear();
    m.parMotDePasse();
    EXPECT_EQ(vus, (std::vector<Propriete>{Propriete::enPause, Propriete::tentative, Propriete::etat}));
    EXPECT_EQ(m.tentative(), 1);
}

// --- Lecture d'empreinte

TEST_F(Banc, ArmerAttendLePremierPlan)
{
    struct Cas {
        const char* nom;
        bool actif;
        std::optional<double> devientActiveA;
        double lectureA;
    };
    // The times fit tries spaced 0.15 s apart from arme. Coming to the front at arme + 0.5 misses
    // the try at 0.45 and is seen at 0.60. If the card never comes to the front, the tenth step,
    // 10 × 0.15 = 1.5, reads anyway, so the wait cannot last for ever.
    const Cas cas[] = {
        {"déjà au premier plan", true, std::nullopt, arme},
        {"jamais au premier plan : essai 10", false, std::nullopt, arme + 1.5},
        {"au premier plan après 0,5 s", false, arme + 0.5, arme + 0.6},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        BoucleVirtuelle b;
        FauxContextes ctx{b};
        FausseApplication app;
        app.poser(c.actif);
        auto m = Connexion::creer(ServicesConnexion{b, avis, app, session, sons, [&] { return ctx.creer(); }},
                                  std::nullopt, "r", false);
        m->demarrer();
        if (c.devientActiveA) b.apres(*c.devientActiveA, [&] { app.poser(true); });
        b.tournerJusqua(c.lectureA - epsilon);
        EXPECT_EQ(ctx.lectures(), 0);
        b.tournerJusqua(c.lectureA + epsilon);
        EXPECT_EQ(ctx.lectures(), 1);
        // Well past the last try, to show that the tries stop once a reading has begun. With no
        // scripted answer, that reading simply stays pending.
        b.tournerJusqua(10);
        EXPECT_EQ(ctx.lectures(), 1);
        EXPECT_EQ(ctx.dernier().raisons, Lignes{"r"});
    }
}

TEST_F(Banc, ReponseDeLaLectureSelonLeCode)
{
    // One row per answer of the reader. tentative counts context replacements, so a row with one
    // attempt has used two contexts, even when the second one was never read.
    struct Cas {
        bool reconnu;
        int code;
        Etat etat;
        Lignes journal;
        int secousses;
        Lignes sons;
        Fins fins;        // 1,3 s après la réponse
        int tentative;
        int lectures;     // 1,3 s après la réponse
    };
    const Lignes motDePasse = {"champ du mot de passe affiché"};
    auto lecture = [](int code) { return "lecture terminée sans succès, code " + std::to_string(code); };
    // Four outcomes. Codes -1 and -8 show a failure with a shake and a sound, and wait for the
    // user. Code -2 ends the card. Codes -4 and -9 start another reading by themselves. The
    // remaining codes of the table, including 0, the positive 3 and -1000, fall through to the
    // password field without shake or sound, so an unexpected code still leaves a way in.
    const Cas cas[] = {
        {true, 0, Etat::succes(), {"empreinte reconnue dans la fenêtre"}, 0, {"reussite"}, {{true, ""}}, 0, 1},
        {false, -1, Etat::echec("Empreinte non reconnue"), {lecture(-1)}, 1, {"refus"}, {}, 0, 1},
        {false, -8, Etat::echec("Le lecteur est verrouillé"), {lecture(-8)}, 1, {"refus"}, {}, 0, 1},
        {false, -2, Etat::attente(), {lecture(-2), "annulé : annulation signalée par macOS"}, 0, {}, {{false, "annule"}}, 0, 1},
        {false, -4, Etat::attente(), {lecture(-4), "capteur repris par macOS, reprise 1, fenêtre au premier plan"}, 0, {}, {}, 1, 2},
        {false, -9, Etat::attente(), {lecture(-9), "capteur repris par macOS, reprise 1, fenêtre au premier plan"}, 0, {}, {}, 1, 2},
        {false, -7, Etat::saisie(), {lecture(-7), motDePasse[0]}, 0, {}, {}, 1, 1},
        {false, -6, Etat::saisie(), {lecture(-6), motDePasse[0]}, 0, {}, {}, 1, 1},
        {false, -3, Etat::saisie(), {lecture(-3), motDePasse[0]}, 0, {}, {}, 1, 1},
        {false, -5, Etat::saisie(), {lecture(-5), motDePasse[0]}, 0, {}, {}, 1, 1},
        {false, 0, Etat::saisie(), {lecture(0), motDePasse[0]}, 0, {}, {}, 1, 1},
        {false, -10, Etat::saisie(), {lecture(-10), motDePasse[0]}, 0, {}, {}, 1, 1},
        {false, -1000, Etat::saisie(), {lecture(-1000), motDePasse[0]}, 0, {}, {}, 1, 1},
        {false, 3, Etat::saisie(), {lecture(3), motDePasse[0]}, 0, {}, {}, 1, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.code));
        fins.clear();
        sons.joues.clear();
        reussites = 0;
        // Each entry gives recognition, code and delay, and serves one reading in order. When the
        // script is used up, a reading stays pending; that is how the second reading after -4 or
        // -9 can be counted without being interrupted in turn.
        contextes.script = {{c.reconnu, c.code, 0.0}};
        auto& m = demarrer();
        // Drops the start-up lines, so the next call returns what the answer alone has written.
        journal.nouveaux();
        jusqua(boucle.maintenant() + arme + epsilon);
        EXPECT_EQ(m.etat(), c.etat);
        EXPECT_EQ(journal.nouveaux(), c.journal);
        EXPECT_EQ(m.secousses(), c.secousses);
        EXPECT_EQ(sons.joues, c.sons);
        EXPECT_EQ(m.tentative(), c.tentative);
        EXPECT_EQ(reussites, c.reconnu ? 1 : 0);
        // 1.3 s covers both delayed effects of the table: the end that follows a success after
        // 1.25 s and the new reading that follows an interruption after 0.8 s.
        jusqua(boucle.maintenant() + 1.3);
        EXPECT_EQ(fins, c.fins);
        int lecturesDuModele = 0;
        // The contexts list keeps growing across the cases, so this sums the readings of the last
        // tentative + 1 contexts, those of the present model. For code -4 that is two contexts
        // read once each, 2 in all; for code -7 it is one read and one unread, 1 in all.
        for (size_t i = contextes.nombre() - static_cast<size_t>(m.tentative()) - 1; i < contextes.nombre(); ++i)
            lecturesDuModele += contextes.trace(i).lectures;
        EXPECT_EQ(lecturesDuModele, c.lectures);
        modele.reset();
        boucle.tournerJusqua(boucle.maintenant() + 200);  // les délais restants ne trouvent plus de modèle
        contextes.script.clear();
    }
}

TEST_F(Banc, AnnulationParLeSystemeInvalideEtTermine)
{
    contextes.script = {{false, -2, 0.0}};
    demarrer();
    // Unlike a success, a cancellation finishes the card at once: the ending is there within an
    // epsilon of the reading, with no 1.25 s of display before it.
    jusqua(arme + epsilon);
    EXPECT_TRUE(contextes.trace(0).invalide);
    EXPECT_EQ(fins, (Fins{{false, "annule"}}));
}

TEST_F(Banc, ReponseDUnContexteRemplaceIgnoree)
{
    // Une reconnaissance tardive du premier contexte, remplacé entre-temps par reessayer.
    contextes.script = {{true, 0, 5.0}};
    auto& m = demarrer();
    jusqua(arme + 1.0);
    m.reessayer();
    journal.nouveaux();
    // The old answer, due at arme + 5, has fallen by now. The new reading, begun 0.25 s after
    // reessayer, has no script entry left and is still waiting, so any change seen here could come
    // only from the replaced context.
    jusqua(arme + 10.0);
    EXPECT_EQ(m.etat(), Etat::attente());
    EXPECT_TRUE(journal.nouveaux().empty());
    EXPECT_TRUE(fins.empty());
    EXPECT_TRUE(sons.joues.empty());
    EXPECT_EQ(contextes.trace(1).lectures, 1);  // la nouvelle lecture attend son doigt

    // Un -9 de l'ancien contexte (invalidé par parMotDePasse) ne compte pas comme reprise.
    m.parMotDePasse();
    EXPECT_EQ(journal.nouveaux(), Lignes{"champ du mot de passe affiché"});
    jusqua(arme + 20.0);
    EXPECT_EQ(m.etat(), Etat::saisie());
    EXPECT_TRUE(journal.nouveaux().empty());
}

TEST_F(Banc, DemanderCodePendantUneLectureLaCoupeSansRetourAuCapteur)
{
    auto& m = demarrer();
    jusqua(arme + 1.0);
    ASSERT_EQ(contextes.lecturesEnAttente(), 1);
    journal.nouveaux();
    // Asking for the code invalidates the current context and creates no other one, hence
    // tentative still at 0. The interrupted reading must not be taken for a sensor to resume: that
    // would put a reading back under the code field.
    m.demanderCode("Code refusé");
    jusqua(arme + 10.0);
    EXPECT_EQ(m.etat(), Etat::code("Code refusé"));
    EXPECT_TRUE(contextes.trace(0).invalide);
    EXPECT_EQ(contextes.lecturesEnAttente(), 0);
    EXPECT_EQ(m.tentative(), 0);
    EXPECT_TRUE(journal.nouveaux().empty());
}

TEST_F(Banc, HuitReprisesPuisLectureInterrompueEtReessayerRemetAZero)
{
    // Codes -9 and -4 alternate to show that both feed one and the same counter.
    for (int i = 0; i < 9; ++i) contextes.script.push_back({false, i % 2 ? -4 : -9, 0.0});
    auto& m = demarrer();
    // The first reading is at arme and each resumption comes 0.8 s later, so the ninth reading,
    // which follows the eighth resumption, falls at arme + 6.4. Stopping at arme + 7.2 leaves time
    // for a tenth that must not come. The ninth interruption shows a failure without shake or
    // sound, since the user did nothing wrong, and does not end the card.
    jusqua(arme + 9 * 0.8 + epsilon);
    EXPECT_EQ(m.etat(), Etat::echec("Lecture interrompue"));
    EXPECT_EQ(m.secousses(), 0);
    EXPECT_TRUE(sons.joues.empty());
    EXPECT_TRUE(fins.empty());
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(occurrences("capteur repris par macOS, reprise " + std::to_string(n) + ", fenêtre au premier plan"), 1);
    EXPECT_EQ(occurrences("capteur repris par macOS, reprise 9, fenêtre au premier plan"), 0);
    EXPECT_EQ(m.tentative(), 8);
    const int lectures = contextes.lectures();
    jusqua(boucle.maintenant() + 5);
    EXPECT_EQ(contextes.lectures(), lectures);  // rien ne repart seul après l'échec montré

    // Réessayer : huit reprises de plus sont tolérées.
    for (int i = 0; i < 8; ++i) contextes.script.push_back({false, -4, 0.0});
    m.reessayer();
    EXPECT_EQ(journal.nouveaux().back(), "retour à Touch ID");
    // reessayer reads after 0.25 s, and the eight new entries interrupt the readings from there to
    // 0.25 + 5.6. The ninth begins at 0.25 + 6.4 and finds the script empty, so the state is still
    // attente. The answer given by hand below is the ninth interruption, which shows the failure
    // again.
    jusqua(boucle.maintenant() + 0.25 + 8 * 0.8 + epsilon);
    EXPECT_EQ(m.etat(), Etat::attente());
    EXPECT_EQ(occurrences("capteur repris par macOS, reprise 8, fenêtre au premier plan"), 2);
    ASSERT_TRUE(contextes.repondre(false, -4));
    // The fake delivers its answer through the loop, so the due tasks must run before the state
    // can be read, although the clock does not move.
    boucle.executerDu();
    EXPECT_EQ(m.etat(), Etat::echec("Lecture interrompue"));
}

TEST_F(Banc, PauseEnArrierePlanPuisReprise)
{
    application.poser(false);
    contextes.script = {{false, -4, 0.0}};
    auto& m = demarrer();
    jusqua(arme + 1.5 + epsilon);  // l'armement finit par lire sans premier plan
    // An interruption in the background leads to a pause instead of the 0.8 s resumption. It still
    // counts as resumption 1 in the log, and the state shown stays attente: the pause is a
    // separate property.
    EXPECT_TRUE(m.enPause());
    EXPECT_EQ(m.etat(), Etat::attente());
    EXPECT_TRUE(journalContient("capteur repris par macOS, reprise 1, fenêtre en arrière-plan"));
    jusqua(30);
    EXPECT_EQ(contextes.lectures(), 1);  // rien n'est lu en pause

    journal.nouveaux();
    application.devenirActive();
    EXPECT_EQ(journal.nouveaux(), Lignes{"fenêtre revenue au premier plan, capteur réarmé"});
    EXPECT_FALSE(m.enPause());
    // The card came back to the front at 30 s and the reading follows 0.3 s later. The pause
    // itself ends at once, before the reading begins.
    jusqua(30.3 - epsilon);
    EXPECT_EQ(contextes.lectures(), 1);
    jusqua(30.3 + epsilon);
    EXPECT_EQ(contextes.lectures(), 2);

    // Hors pause, reprendre ne fait rien.
    application.perdrePremierPlan();
    // Losing and regaining the front with a reading in progress must not start a second one on the
    // same context. The return matters only when the model is in pause.
    application.devenirActive();
    EXPECT_TRUE(journal.nouveaux().empty());
    jusqua(40);
    EXPECT_EQ(contextes.lectures(), 2);
}

TEST_F(Banc, ReessayerDepuisLaPause)
{
    application.poser(false);
    contextes.script = {{false, -4, 0.0}};
    auto& m = demarrer();
    jusqua(arme + 1.5 + epsilon);
    ASSERT_TRUE(m.enPause());
    ASSERT_TRUE(journalContient("capteur repris par macOS, reprise 1, fenêtre en arrière-plan"));

    journal.nouveaux();
    // A second interruption is prepared for the reading that reessayer will ask for. It lands in
    // the background again, so its log line shows the count: "reprise 1" if the counter was reset,
    // "reprise 2" if it was not.
    contextes.script = {{false, -4, 0.0}};
    m.reessayer();
    EXPECT_FALSE(m.enPause());
    EXPECT_EQ(m.etat(), Etat::attente());
    EXPECT_EQ(journal.nouveaux(), Lignes{"retour à Touch ID"});
    const double t = boucle.maintenant();
    jusqua(t + 0.25 - epsilon);
    EXPECT_EQ(contextes.lectures(), 1);
    jusqua(t + 0.25 + epsilon);  // l'utilisateur l'a demandé : la lecture part, même en arrière-plan
    EXPECT_EQ(contextes.lectures(), 2);
    // Le compte des reprises est reparti de zéro.
    EXPECT_EQ(journal.nouveaux(), (Lignes{"lecture terminée sans succès, code -4",
                                          "capteur repris par macOS, reprise 1, fenêtre en arrière-plan"}));
    EXPECT_TRUE(m.enPause());
}

TEST_F(Banc, DelaisAvantDeRelire)
{
    struct Cas {
        const char* nom;
        // The function takes a Banc and reaches its members through that reference. A test is a
        // class derived from Banc, and protected members cannot be reached through a reference to
        // the base, so the members used here have to be public.
        std::function<double(Banc&)> preparer;  // rend l'instant d'où court le délai
        double delai;
    };
    const Cas cas[] = {
        {"reprise au premier plan après une interruption",
         [](Banc& b) {
             b.contextes.script = {{false, -4, 0.0}};
             b.demarrer();
             // Stops exactly when the reading is interrupted, because the 0.8 s run from that
             // instant. Stopping an epsilon later would move the first check onto the due time
             // itself.
             b.jusqua(b.boucle.maintenant() + arme);
             return b.boucle.maintenant();
         },
         0.8},
        {"réessayer après un échec",
         [](Banc& b) {
             b.contextes.script = {{false, -1, 0.0}};
             auto& m = b.demarrer();
             b.jusqua(b.boucle.maintenant() + arme + 1.0);
             m.reessayer();
             return b.boucle.maintenant();
         },
         0.25},
        {"retour au premier plan après une pause",
         [](Banc& b) {
             b.application.poser(false);
             b.contextes.script = {{false, -4, 0.0}};
             b.demarrer();
             // In the background the first reading begins 1.5 s after arme, so after 3 s the
             // interruption has been handled and the model is in pause, ready for the return to
             // the front.
             b.jusqua(b.boucle.maintenant() + arme + 3.0);
             b.application.devenirActive();
             return b.boucle.maintenant();
         },
         0.3},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        application.poser(true);
        const double depart = c.preparer(*this);
        // Counted relative to this point, since the contexts keep their readings from the earlier
        // cases.
        const int lectures = contextes.lectures();
        jusqua(depart + c.delai - epsilon);
        EXPECT_EQ(contextes.lectures(), lectures);
        jusqua(depart + c.delai + epsilon);
        EXPECT_EQ(contextes.lectures(), lectures + 1);
        modele.reset();
        jusqua(boucle.maintenant() + 200);
    }
}

TEST_F(Banc, UneLectureDiffereeNeVautQuePourSonContexte)
{
    // Un délai de lecture posé pour un contexte trouve, en tombant, un autre contexte déjà lu :
    // il ne doit rien lancer (une seule lecture par contexte, pas de -9 compté comme reprise).
    struct Cas {
        const char* nom;
        bool actif;
        std::function<void(Banc&)> preparer;  // pose une lecture différée
        std::function<void(Connexion&)> changer;  // avant qu'elle tombe
        Lignes journal;                            // écrit par changer, et rien d'autre ensuite
    };
    // Each of the two calls installs a new context, and reessayer posts a reading of its own for
    // 0.25 s later. The delay posted earlier is still on the loop and belongs to a context that is
    // no longer current.
    const auto motDePassePuisEmpreinte = [](Connexion& m) {
        m.parMotDePasse();
        m.reessayer();
    };
    const Lignes allerRetour = {"champ du mot de passe affiché", "retour à Touch ID"};
    const Cas cas[] = {
        {"reprise après 0,8 s", true,
         [](Banc& b) {
             b.contextes.script = {{false, -4, 0.0}};
             // Interrupted at arme, the model posts a resumption for arme + 0.8. The change at
             // arme + 0.2 reads at arme + 0.45, so the old delay finds a context with a reading
             // already in progress.
             b.jusqua(b.boucle.maintenant() + arme + 0.2);
         },
         motDePassePuisEmpreinte, allerRetour},
        {"retour au premier plan, 0,3 s", false,
         [](Banc& b) {
             b.contextes.script = {{false, -4, 0.0}};
             // Interrupted at arme + 1.5 and in pause, the model returns to the front at arme + 3
             // and posts a reading for 3.3. The change at 3.1 posts another for 3.35. Here the old
             // delay falls first, on a context not yet read; were it to read, the newer delay
             // would read the same context again.
             b.jusqua(b.boucle.maintenant() + arme + 3.0);
             b.application.devenirActive();
             b.jusqua(b.boucle.maintenant() + 0.1);
         },
         motDePassePuisEmpreinte, allerRetour},
        {"armement sans premier plan", false,
         [](Banc& b) { b.jusqua(b.boucle.maintenant() + arme + 0.2); },
         motDePassePuisEmpreinte, allerRetour},
        {"réessayer deux fois", true,
         [](Banc& b) {
             b.contextes.script = {{false, -1, 0.0}};
             b.jusqua(b.boucle.maintenant() + arme + 1.0);
             // This first retry is due 0.25 s later. The second one comes after 0.1 s and replaces
             // the context, so the first delay must lapse and the second alone must read.
             b.modele->reessayer();
             b.jusqua(b.boucle.maintenant() + 0.1);
         },
         [](Connexion& m) { m.reessayer(); }, {"retour à Touch ID"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        application.poser(c.actif);
        auto& m = demarrer();
        c.preparer(*this);
        journal.nouveaux();
        c.changer(m);
        // Longer than any old delay still pending: the latest is the arming in the background,
        // which would read at arme + 1.5, that is 1.3 s after the change.
        jusqua(boucle.maintenant() + 3.0);
        EXPECT_EQ(journal.nouveaux(), c.journal);
        EXPECT_EQ(m.etat(), Etat::attente());
        EXPECT_FALSE(m.enPause());
        // One reading on the last context, still pending, with an unchanged state and no extra log
        // line: a late delay that had read would show in at least one of these checks.
        EXPECT_EQ(contextes.dernier().lectures, 1);
        EXPECT_EQ(contextes.lecturesEnAttente(), 1);
        EXPECT_EQ(contextes.chevauchements(), 0);
        modele.reset();
        jusqua(boucle.maintenant() + 200);
    }
}

TEST_F(Banc, ReconnaissanceApresLaFinIgnoree)
{
    struct Cas {
        const char* nom;
        std::optional<double> dureeEssai;
        bool annuler;
    };
    const Cas cas[] = {
        {"après Annuler", std::nullopt, true},
        {"après la fin de l'essai automatique", arme + 0.5, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        fins.clear();
        sons.joues.clear();
        reussites = 0;
        // Le doigt est reconnu pendant la lecture, le verdict arrive une seconde plus tard.
        contextes.script = {{true, 0, 1.0}};
        Reglage r;
        r.dureeEssai = c.dureeEssai;
        auto& m = demarrer(r);
        const double debut = boucle.maintenant();
        jusqua(debut + arme + 0.5);
        // The finger's verdict is due at arme + 1, half a second from now. In the first case the
        // button ends the card here; in the second, the trial length of arme + 0.5 does it without
        // help.
        if (c.annuler) m.annuler();
        boucle.executerDu();
        ASSERT_EQ(fins, (Fins{{false, "annule"}}));
        journal.nouveaux();
        jusqua(debut + arme + 3.0);
        EXPECT_EQ(m.etat(), Etat::attente());
        EXPECT_TRUE(journal.nouveaux().empty());
        EXPECT_TRUE(sons.joues.empty());
        EXPECT_EQ(reussites, 0);
        EXPECT_EQ(fins.size(), 1u);
        modele.reset();
        jusqua(boucle.maintenant() + 200);
    }
}

TEST_F(Banc, ReessayerEtParMotDePasseApresLaFinNeFontRien)
{
    auto& m = demarrer();
    // The operations below must find the model finished and leave no trace. demanderCode is absent
    // from the list because it does act after an end: it reopens the model, as
    // DemanderCodeApresLaFinRouvreLeModele checks.
    m.annuler();
    EXPECT_EQ(fins, (Fins{{false, "annule"}}));
    journal.nouveaux();
    const int tentative = m.tentative();
    m.reessayer();
    m.parMotDePasse();
    m.valider("secret");
    m.soumettreCode();
    m.versPage();
    m.annuler();
    EXPECT_TRUE(journal.nouveaux().empty());
    EXPECT_EQ(m.tentative(), tentative);
    EXPECT_EQ(session.recus.size(), 0u);
    EXPECT_EQ(fins.size(), 1u);
}

// --- Fins et limites de temps

TEST_F(Banc, UneSeuleFinQuandSuccesLimiteEtBoutonTombentEnsemble)
{
    // Succès à 108,75 s : sa fin tombe à 110 s avec la limite, la fin d'essai et le bouton.
    for (bool boutonAvant : {true, false}) {
        SCOPED_TRACE(boutonAvant);
        fins.clear();
        BoucleVirtuelle b;
        FauxContextes ctx{b};
        auto m = Connexion::creer(ServicesConnexion{b, avis, application, session, sons, [&] { return ctx.creer(); }},
                                  std::nullopt, "r", false);
        m->surFin = [&](bool ok, const std::string& cause) { fins.emplace_back(ok, cause); };
        m->dureeEssai = 110.0;
        // Posted before the start or after the success, the button stands before or after the
        // model's own delays in posting order, all being due at the same instant. Whichever runs
        // first, the success already obtained must give the single ending.
        if (boutonAvant) b.apres(110.0, [&] { m->annuler(); });
        m->demarrer();
        b.tournerJusqua(108.75);
        ASSERT_TRUE(ctx.repondre(true, 0));
        b.executerDu();
        EXPECT_EQ(m->etat(), Etat::succes());
        // apres takes a delay and not an instant: from 108.75 this posts the button 1.25 s later,
        // at 110.
        if (!boutonAvant) b.apres(110.0 - b.maintenant(), [&] { m->annuler(); });
        journal.nouveaux();
        b.tournerJusqua(200);
        EXPECT_EQ(fins, (Fins{{true, ""}}));
        EXPECT_TRUE(journal.nouveaux().empty());
    }
}

TEST_F(Banc, LimiteDeCentDixSecondesSelonLEtat)
{
    struct Cas {
        const char* nom;
        std::function<void(Banc&)> preparer;
        bool annule;
        Etat::Cas casA110;
    };
    // The limit ends a card that waits for a finger, a password, a retry or a verdict. It spares
    // the code, which has its own fifteen minutes, a success and the opening. In the success row
    // the answer comes at 2 + 107.5 = 109.5 s, so its own ending, at 110.75, has not yet fallen at
    // the check.
    const Cas cas[] = {
        {"attente", [](Banc&) {}, true, Etat::Cas::attente},
        {"saisie", [](Banc& b) { b.modele->parMotDePasse(); }, true, Etat::Cas::saisie},
        {"echec", [](Banc& b) { b.contextes.repondre(false, -1); }, true, Etat::Cas::echec},
        {"verification", [](Banc& b) { b.modele->parMotDePasse(); b.modele->valider("x"); }, true, Etat::Cas::verification},
        {"code", [](Banc& b) { b.modele->demanderCode(); }, false, Etat::Cas::code},
        {"code avec message", [](Banc& b) { b.modele->demanderCode("Code refusé"); }, false, Etat::Cas::code},
        {"succes", [](Banc& b) { b.boucle.apres(107.5, [&b] { b.contextes.repondre(true, 0); }); }, false, Etat::Cas::succes},
        {"ouverture", [](Banc& b) { b.modele->demanderCode(); b.modele->chiffres = "123456"; b.modele->soumettreCode(); }, false, Etat::Cas::ouverture},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        fins.clear();
        auto& m = demarrer();
        const double debut = boucle.maintenant();
        jusqua(debut + 2.0);
        c.preparer(*this);
        boucle.executerDu();
        const Etat avant = m.etat();
        jusqua(debut + 110.0 - epsilon);
        EXPECT_TRUE(fins.empty());
        EXPECT_EQ(m.etat().cas, c.casA110);
        journal.nouveaux();
        jusqua(debut + 110.0 + epsilon);
        if (c.annule) {
            EXPECT_EQ(fins, (Fins{{false, "annule"}}));
            EXPECT_EQ(journal.nouveaux(), Lignes{"annulé : 110 secondes sans réponse"});
            EXPECT_EQ(m.etat(), avant);  // l'état reste celui montré
        } else {
            EXPECT_TRUE(fins.empty());
            EXPECT_EQ(journal.nouveaux(), Lignes{});
        }
        modele.reset();
        // Long enough for the fifteen minutes of the code rows to pass as well, with no model left
        // to hear them.
        jusqua(boucle.maintenant() + 2000);
        // Answers the password check that the verification row left open, so that it does not stay
        // in the shared session for the next case. The model is already gone when the answer
        // comes.
        session.repondre(false);
    }
}

TEST_F(Banc, FinDeLEssaiAutomatique)
{
    struct Cas {
        const char* nom;
        std::function<void(Banc&)> preparer;  // à 1 s
        Fins finsA5;                          // juste après la fin de l'essai (5 s)
        bool ligne;
    };
    // The trial end goes further than the 110 s limit and the Cancel button: it also finishes a
    // card in the opening state. A success is spared: obtained at 1 + 3 = 4 s, it ends by itself
    // at 5.25 s, after the check. On a card already cancelled the log line is written, but no
    // second ending is added.
    const Cas cas[] = {
        {"attente", [](Banc&) {}, {{false, "annule"}}, true},
        {"ouverture", [](Banc& b) { b.modele->demanderCode(); b.modele->chiffres = "654321"; b.modele->soumettreCode(); },
         {{false, "annule"}}, true},
        {"succès", [](Banc& b) { b.boucle.apres(3.0, [&b] { b.contextes.repondre(true, 0); }); }, {}, false},
        {"déjà annulé : la ligne est écrite quand même", [](Banc& b) { b.modele->annuler(); }, {{false, "annule"}}, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        fins.clear();
        Reglage r;
        r.dureeEssai = 5.0;
        auto& m = demarrer(r);
        const double debut = boucle.maintenant();
        jusqua(debut + 1.0);
        c.preparer(*this);
        jusqua(debut + 5.0 - epsilon);
        // Drops what the preparation has logged, so that the trial's own line is the sole one
        // expected.
        journal.nouveaux();
        jusqua(debut + 5.0 + epsilon);
        EXPECT_EQ(fins, c.finsA5);
        EXPECT_EQ(journal.nouveaux(), c.ligne ? Lignes{"fin de l'essai automatique"} : Lignes{});
        // The trial end also invalidates the context, so no reading outlives the card. After a
        // success the trial does nothing, and the context is left as it was.
        if (c.ligne) EXPECT_TRUE(contextes.dernier().invalide);
        else EXPECT_FALSE(contextes.dernier().invalide);
        (void)m;
        modele.reset();
        jusqua(boucle.maintenant() + 2000);
    }
}

TEST_F(Banc, LaFinDuSuccesTombeUneSecondeEtQuartApres)
{
    struct Cas {
        const char* nom;
        std::function<void(Banc&)> reussir;
    };
    const Cas cas[] = {
        {"empreinte", [](Banc& b) { ASSERT_TRUE(b.contextes.repondre(true, 0)); }},
        {"mot de passe",
         [](Banc& b) {
             b.session.motDePasse = "juste";
             b.modele->parMotDePasse();
             b.modele->valider("juste");
         }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        fins.clear();
        reussites = 0;
        auto& m = demarrer();
        // Leaves the fingerprint reading begun and pending, which the first case needs: there must
        // be a reading to answer.
        jusqua(boucle.maintenant() + arme + 1.0);
        c.reussir(*this);
        boucle.executerDu();
        ASSERT_EQ(m.etat(), Etat::succes());
        // surReussite is called with the success itself, while surFin waits 1.25 s. A caller can
        // thus act at once and leave the card on screen for that time.
        EXPECT_EQ(reussites, 1);
        const double t = boucle.maintenant();
        jusqua(t + 1.24);
        EXPECT_TRUE(fins.empty());
        jusqua(t + 1.26);
        EXPECT_EQ(fins, (Fins{{true, ""}}));
        modele.reset();
        jusqua(boucle.maintenant() + 200);
    }
}

TEST_F(Banc, AnnulerApresLeSuccesNeFaitRien)
{
    contextes.script = {{true, 0, 0.0}};
    auto& m = demarrer();
    jusqua(arme + epsilon);
    journal.nouveaux();
    // The ending of the success is still 1.25 s away. If the button acted during that time, the
    // list would begin with a cancellation although the finger was recognised.
    m.annuler();
    EXPECT_TRUE(journal.nouveaux().empty());
    jusqua(arme + 1.25 + epsilon);
    EXPECT_EQ(fins, (Fins{{true, ""}}));
    m.annuler();
    EXPECT_EQ(fins.size(), 1u);
}

TEST_F(Banc, LesDelaisNeTrouventPlusLeModeleLibere)
{
    contextes.script = {{false, -4, 0.0}};
    demarrer();
    jusqua(arme + 0.1);  // reprise posée à +0,8 s, limite à 110 s, lecture en attente
    // Pending delays must not own the model: with a strong reference in one of them, the reset
    // below would not free it and this pointer would not expire.
    std::weak_ptr<Connexion> faible = modele;
    modele.reset();
    EXPECT_TRUE(faible.expired());
    journal.nouveaux();
    jusqua(2000);
    EXPECT_TRUE(journal.nouveaux().empty());
    EXPECT_TRUE(fins.empty());
}

// --- Mot de passe

TEST_F(Banc, CinqMotsDePasseFaux)
{
    Reglage r;
    r.biometrie = false;
    auto& m = demarrer(r);
    // With an expected password set, the fake session judges each text by itself and the verdict
    // comes with the next executerDu. Left unset, as in VerificationQuiFinitApresAnnuler, the
    // check stays open until repondre.
    session.motDePasse = "juste";
    journal.nouveaux();
    for (int essai = 1; essai <= 5; ++essai) {
        SCOPED_TRACE(essai);
        m.valider("faux");
        // valider changes the state at once; the verdict comes later through the loop. That gap is
        // what keeps a second submission out while the first is being checked.
        EXPECT_EQ(m.etat(), Etat::verification());
        boucle.executerDu();
        EXPECT_EQ(journal.nouveaux(),
                  Lignes{"mot de passe refusé, " + std::to_string(5 - essai) + " essai(s) restant(s)"});
        EXPECT_EQ(m.essaisRestants(), 5 - essai);
        EXPECT_EQ(sons.joues.size(), static_cast<size_t>(essai));
        if (essai < 5) {
            EXPECT_EQ(m.etat(), Etat::saisie("Mot de passe incorrect"));
            EXPECT_EQ(m.secousses(), essai);
            EXPECT_TRUE(fins.empty());
        }
    }
    // The fifth refusal does not go back to the field: the state stays on verification, there is
    // no message or shake, though the sound still plays, and the card ends at once with "refuse".
    // So there are five sounds but four shakes.
    EXPECT_EQ(m.etat(), Etat::verification());
    EXPECT_EQ(m.secousses(), 4);  // pas de secousse au cinquième
    EXPECT_EQ(sons.joues, Lignes(5, "refus"));
    EXPECT_EQ(fins, (Fins{{false, "refuse"}}));
    EXPECT_EQ(session.recus, Lignes(5, "faux"));
}

TEST_F(Banc, BonMotDePasseApresTroisFaux)
{
    Reglage r;
    r.biometrie = false;
    auto& m = demarrer(r);
    session.motDePasse = "juste";
    for (int i = 0; i < 3; ++i) {
        m.valider("faux");
        boucle.executerDu();
    }
    journal.nouveaux();
    m.valider("juste");
    boucle.executerDu();
    EXPECT_EQ(journal.nouveaux(), Lignes{"mot de passe de la session accepté"});
    EXPECT_EQ(m.etat(), Etat::succes());
    EXPECT_EQ(sons.joues.back(), "reussite");
    EXPECT_EQ(reussites, 1);
    EXPECT_TRUE(fins.empty());
    jusqua(boucle.maintenant() + 1.25 + epsilon);
    EXPECT_EQ(fins, (Fins{{true, ""}}));
}

TEST_F(Banc, ValiderVideOuDeuxFoisOuHorsSaisie)
{
    Reglage r;
    r.biometrie = false;
    auto& m = demarrer(r);
    journal.nouveaux();
    // An empty text is not a try: it does not reach the session and the field stays as it was.
    m.valider("");
    EXPECT_EQ(m.etat(), Etat::saisie());
    EXPECT_EQ(session.recus.size(), 0u);
    m.valider("un");
    m.valider("deux");  // pendant la vérification
    EXPECT_EQ(session.recus, Lignes{"un"});
    EXPECT_TRUE(journal.nouveaux().empty());

    // This replaces the first model while its check of "un" is still unanswered. The session has
    // therefore received one text, and the count must not grow when valider is called in attente.
    auto& bio = demarrer();  // en attente : valider ne fait rien
    bio.valider("x");
    EXPECT_EQ(bio.etat(), Etat::attente());
    EXPECT_EQ(session.recus.size(), 1u);
}

TEST_F(Banc, VerificationQuiFinitApresAnnuler)
{
    Reglage r;
    r.biometrie = false;
    auto& m = demarrer(r);
    m.valider("secret");
    m.annuler();
    EXPECT_EQ(fins, (Fins{{false, "annule"}}));
    EXPECT_TRUE(journalContient("annulé : bouton Annuler ou touche Échap"));
    journal.nouveaux();
    // The session accepts the password after the cancellation. The callback must find the model
    // finished: the state stays where the cancellation left it, and neither sound, success nor
    // second ending follows.
    ASSERT_TRUE(session.repondre(true));
    boucle.executerDu();
    EXPECT_EQ(m.etat(), Etat::verification());
    EXPECT_TRUE(journal.nouveaux().empty());
    EXPECT_TRUE(sons.joues.empty());
    EXPECT_EQ(reussites, 0);
    EXPECT_EQ(fins.size(), 1u);
}

TEST_F(Banc, RenduApresLaLiberationDuModele)
{
    Reglage r;
    r.biometrie = false;
    demarrer(r).valider("secret");
    // Here the model itself is gone when the verdict arrives, so the callback kept by the session
    // has to cope with that and not merely with a finished model.
    modele.reset();
    ASSERT_TRUE(session.repondre(true));
    boucle.executerDu();
    EXPECT_TRUE(sons.joues.empty());
}

TEST_F(Banc, LesEssaisNeRenaissentPasAuRetourDeLEmpreinte)
{
    auto& m = demarrer();
    session.motDePasse = "juste";
    m.parMotDePasse();
    m.valider("faux");
    boucle.executerDu();
    // Going back to the fingerprint resets the count of sensor resumptions, but not the password
    // tries. Otherwise switching back and forth would give unlimited guesses.
    m.reessayer();
    m.parMotDePasse();
    EXPECT_EQ(m.essaisRestants(), 4);
}

// --- Code d'enrôlement

TEST_F(Banc, FiltreDesChiffres)
{
    struct Cas {
        const char* avant;
        const char* ecrit;
        const char* attendu;
        int lignes;       // "six chiffres saisis"
        int avertissements;
    };
    // A write is announced once, and once more when the filter has to correct it. The log line
    // appears when the value changes to six digits, the raw text included: from "123456", writing
    // "1234567" is cut back to six and counts as a change, whereas writing "123456" again does
    // not.
    const Cas cas[] = {
        {"", "12a 3-4", "1234", 0, 2},
        {"", "123456", "123456", 1, 1},
        {"12345", "123456", "123456", 1, 1},
        {"123456", "1234567", "123456", 1, 2},  // un septième chiffre : la ligne revient
        {"", "12 34 56", "123456", 1, 2},       // collé avec séparateurs
        {"", "1234567", "123456", 1, 2},
        {"", "98765432101234", "987654", 1, 2},
        {"123456", "", "", 0, 1},
        {"123456", "123456", "123456", 0, 1},
        {"", "abc", "", 0, 2},
        {"", "１２３４５６", "", 0, 2},  // chiffres pleine chasse : pas de 0 à 9
        {"", "12345é6", "123456", 1, 2},
        {"1", "", "", 0, 1},
    };
    auto& m = creer();
    int avertissements = 0;
    auto abonnement = m.observer([&](Propriete p) { avertissements += p == Propriete::chiffres; });
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.avant) + " ← " + c.ecrit);
        // This preparatory write may log a line and does notify, so the log and the counter are
        // cleared between it and the write under test.
        m.chiffres = c.avant;
        journal.vider();
        avertissements = 0;
        m.chiffres = c.ecrit;
        EXPECT_EQ(m.chiffres(), c.attendu);
        EXPECT_EQ(occurrences("six chiffres saisis"), c.lignes);
        // Comparing the total with the same number shows that no line other than the expected one
        // was written.
        EXPECT_EQ(static_cast<int>(journal.messages().size()), c.lignes);
        EXPECT_EQ(avertissements, c.avertissements);
    }
}

TEST_F(Banc, SoumettreCodeEtVersPage)
{
    struct Cas {
        const char* nom;
        bool enCode;
        const char* chiffres;
        bool page;  // versPage au lieu de soumettreCode
        Lignes journal;
        Lignes codes;
        int pages;
    };
    const Cas cas[] = {
        {"six chiffres", true, "123456", false, {"code saisi", "rideau du lanceur"}, {"123456"}, 0},
        {"cinq chiffres", true, "12345", false, {}, {}, 0},
        {"hors du code", false, "123456", false, {}, {}, 0},
        {"page en code", true, "", true, {"page de connexion demandée", "rideau du lanceur"}, {}, 1},
        {"page hors du code", false, "", true, {}, {}, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        codes.clear();
        pages = 0;
        Reglage r;
        r.enrolement = c.enCode;
        r.biometrie = false;
        auto& m = demarrer(r);
        // Written before the log is emptied, so the line about six digits does not mix with those
        // of the submission.
        m.chiffres = c.chiffres;
        const Etat avant = m.etat();
        journal.vider();
        if (c.page) m.versPage();
        else m.soumettreCode();
        EXPECT_EQ(journal.messages(), c.journal);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(pages, c.pages);
        // An expected log line means the request was accepted. State, curtain and attendCode then
        // follow from this one value: an accepted request turns the card into the curtain, and a
        // refused one changes nothing.
        const bool passe = !c.journal.empty();
        EXPECT_EQ(m.etat(), passe ? Etat::ouverture() : avant);
        EXPECT_EQ(m.rideau, passe);
        EXPECT_EQ(m.attendCode(), !passe && c.enCode);
        m.soumettreCode();  // une seconde fois : plus en code
        m.versPage();
        if (passe) {
            EXPECT_EQ(codes.size(), c.codes.size());
            EXPECT_EQ(pages, c.pages);
        }
    }
}

TEST_F(Banc, AttendCodeDansTousLesEtats)
{
    auto& m = creer();
    const std::pair<Etat, bool> cas[] = {
        {Etat::code(), true},      {Etat::code("Code refusé"), true}, {Etat::saisie(), false},
        {Etat::attente(), false},  {Etat::echec("x"), false},         {Etat::verification(), false},
        {Etat::succes(), false},   {Etat::ouverture(), false},
    };
    for (const auto& [etat, attendu] : cas) {
        // The state is written directly on a model that was never started, so attendCode is shown
        // to depend on the state alone. A message beside the code makes no difference.
        m.etat = etat;
        EXPECT_EQ(m.attendCode(), attendu) << nomCas(etat.cas);
    }
}

TEST_F(Banc, DeuxDemandesDeCodeEtLeursQuinzeMinutes)
{
    Reglage r;
    r.enrolement = true;
    auto& m = demarrer(r);
    m.chiffres = "123";
    jusqua(600);
    // A new request with a message clears the digits typed, shakes the card, plays the refusal and
    // opens a new fifteen minutes. The first limit, due at 900 s, stays on the loop and must
    // recognise that it no longer applies; the second falls at 600 + 900 = 1500 s.
    m.demanderCode("Code refusé");
    EXPECT_EQ(m.etat(), Etat::code("Code refusé"));
    EXPECT_EQ(m.chiffres(), "");
    EXPECT_EQ(m.secousses(), 1);
    EXPECT_EQ(sons.joues, Lignes{"refus"});
    journal.nouveaux();
    jusqua(900 + epsilon);  // la limite de la première demande passe sans rien faire
    EXPECT_TRUE(fins.empty());
    EXPECT_TRUE(journal.nouveaux().empty());
    jusqua(1500 - epsilon);
    EXPECT_TRUE(fins.empty());
    jusqua(1500 + epsilon);
    EXPECT_EQ(fins, (Fins{{false, "annule"}}));
    EXPECT_EQ(journal.nouveaux(), Lignes{"annulé : quinze minutes sans code"});
    EXPECT_EQ(m.etat(), Etat::code("Code refusé"));
}

TEST_F(Banc, QuinzeMinutesSansEffetHorsDuCode)
{
    Reglage r;
    r.enrolement = true;
    auto& m = demarrer(r);
    m.chiffres = "123456";
    m.soumettreCode();
    // Beyond both the 110 s and the 900 s limits: once the code has been submitted, the card waits
    // in the opening state without a time limit of its own.
    jusqua(2000);
    EXPECT_TRUE(fins.empty());
    EXPECT_EQ(m.etat(), Etat::ouverture());
}

TEST_F(Banc, DemanderCodeApresLaFinRouvreLeModele)
{
    Reglage r;
    r.enrolement = true;
    auto& m = demarrer(r);
    m.chiffres = "111111";
    m.soumettreCode();
    EXPECT_TRUE(m.rideau);
    m.annuler();  // en ouverture : rien
    EXPECT_TRUE(fins.empty());
    // Le lanceur finit (par exemple un essai qui s'arrête), puis le code est refusé.
    m.demanderCode();
    m.annuler();
    EXPECT_EQ(fins, (Fins{{false, "annule"}}));
    // The model is finished at this point, and the request brings it back to life: the curtain
    // flag falls, the code is awaited, and digits and submission work again. The ending already
    // reported stays in the list, so a caller has to accept a request that follows an end.
    m.demanderCode("Code refusé");
    EXPECT_FALSE(m.rideau);
    EXPECT_TRUE(m.attendCode());
    EXPECT_TRUE(contextes.dernier().invalide);
    m.chiffres = "222222";
    m.soumettreCode();
    EXPECT_EQ(codes, (Lignes{"111111", "222222"}));
    EXPECT_EQ(m.etat(), Etat::ouverture());
}

TEST_F(Banc, SaisieAutomatiqueDuCode)
{
    struct Cas {
        const char* valeur;
        const char* chiffres;
        Lignes codes;
    };
    const Cas cas[] = {
        {"123456", "123456", {"123456"}},
        {"12-34-56", "123456", {"123456"}},
        {"123", "123", {}},
        {"abcdef", "", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur);
        codes.clear();
        Reglage r;
        r.enrolement = true;
        r.codeAutomatique = c.valeur;
        auto& m = demarrer(r);
        const double debut = boucle.maintenant();
        // The model types by itself 1.2 s after the start and submits 0.6 s later, at 1.8 s. The
        // value passes through the same filter as a person's typing, so "12-34-56" gives six
        // digits, and "123" is typed but not submitted.
        jusqua(debut + 1.2 - epsilon);
        EXPECT_EQ(m.chiffres(), "");
        jusqua(debut + 1.2 + epsilon);
        EXPECT_EQ(m.chiffres(), c.chiffres);
        jusqua(debut + 1.8 - epsilon);
        EXPECT_TRUE(codes.empty());
        jusqua(debut + 1.8 + epsilon);
        EXPECT_EQ(codes, c.codes);
        modele.reset();
        jusqua(boucle.maintenant() + 2000);
    }
}

// --- Rideau

TEST_F(Banc, RideauFermeParAvis)
{
    Reglage r;
    r.rideau = true;
    auto& m = demarrer(r);
    EXPECT_EQ(m.etat(), Etat::ouverture());
    EXPECT_EQ(application.observateurs(), 0u);
    jusqua(10);
    avis.poster(NomsAvis::avisFermer);
    // Another notice posted beside the closing one must have no effect: a single closing line is
    // logged for this first round.
    avis.poster("fr.Norvane.Ormiane.Pavoix.enrole");
    boucle.executerDu();
    EXPECT_EQ(fins, (Fins{{true, ""}}));
    jusqua(120);  // les 60 s trouvent le modèle fini
    // The observer is still in place after the end, so the line is logged a second time while the
    // list of endings stays at one. The count of 2 below rests on this.
    avis.poster(NomsAvis::avisFermer);
    boucle.executerDu();
    EXPECT_EQ(fins.size(), 1u);
    EXPECT_EQ(occurrences("rideau refermé par Ormiane"), 2);
    EXPECT_EQ(contextes.lectures(), 0);
    EXPECT_FALSE(journalContient("annulé : 110 secondes sans réponse"));
}

TEST_F(Banc, RideauQuiExpire)
{
    for (std::optional<double> duree : {std::optional<double>{}, std::optional<double>{5.0}}) {
        SCOPED_TRACE(duree.value_or(-1));
        fins.clear();
        Reglage r;
        r.rideau = true;
        r.dureeEssai = duree;
        demarrer(r);
        const double debut = boucle.maintenant();
        // A trial length replaces the 60 s life of the curtain instead of adding to it. Either way
        // the curtain ends as a success, unlike the cards, where time running out is a
        // cancellation.
        const double vie = duree.value_or(60.0);
        jusqua(debut + vie - epsilon);
        EXPECT_TRUE(fins.empty());
        jusqua(debut + vie + epsilon);
        EXPECT_EQ(fins, (Fins{{true, ""}}));
        modele.reset();
        jusqua(boucle.maintenant() + 200);
        EXPECT_EQ(fins.size(), 1u);
    }
}

// --- Premier plan

TEST_F(Banc, PremierPlanPerduAvecOuSansGardeLaMain)
{
    struct Cas {
        const char* nom;
        bool garde;
        std::function<void(Connexion&)> preparer;
        bool repris;
    };
    // The card takes the front back when gardeLaMain is set, the model is not finished, and it is
    // waiting for a finger or a code. In the password and failure states the loss is accepted
    // without a log line.
    const Cas cas[] = {
        {"sans garde, attente", false, [](Connexion&) {}, false},
        {"attente", true, [](Connexion&) {}, true},
        {"code", true, [](Connexion& m) { m.demanderCode(); }, true},
        {"code avec message", true, [](Connexion& m) { m.demanderCode("Code refusé"); }, true},
        {"saisie", true, [](Connexion& m) { m.parMotDePasse(); }, false},
        {"echec", true, [](Connexion& m) { m.etat = Etat::echec("Empreinte non reconnue"); }, false},
        {"attente mais fini", true, [](Connexion& m) { m.annuler(); }, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        FausseApplication app;
        auto m = Connexion::creer(ServicesConnexion{boucle, avis, app, session, sons, [&] { return contextes.creer(); }},
                                  std::nullopt, "r", false);
        m->gardeLaMain = c.garde;
        m->demarrer();
        c.preparer(*m);
        journal.nouveaux();
        app.perdrePremierPlan();
        const double t = boucle.maintenant();
        jusqua(t + 0.25 - epsilon);
        // The return is delayed by 0.25 s, so nothing may have been activated just before. That
        // delay is also the window in which the next test changes the state.
        EXPECT_EQ(app.activations, 0);
        jusqua(t + 0.25 + epsilon);
        EXPECT_EQ(app.activations, c.repris ? 1 : 0);
        const Lignes attendu = c.repris ? Lignes{"premier plan perdu pendant l'attente du doigt ou du code : repris"} : Lignes{};
        EXPECT_EQ(journal.nouveaux(), attendu);
        m.reset();
        jusqua(boucle.maintenant() + 2000);
    }
}

// Le retour au premier plan re-teste, quand il arrive, ce qui l'a lancé : une carte réussie,
// annulée ou passée au mot de passe dans ces 0,25 s ne revient pas devant.
TEST_F(Banc, RetourAuPremierPlanRetesteEnArrivant)
{
    struct Cas {
        const char* nom;
        std::function<void(Connexion&)> entreTemps;
        bool repris;
    };
    // In the last row the state passes from attente to code during the delay. Both are states that
    // hold the front, so the return still takes place: the condition is tested again, not compared
    // with the state at the time of the loss.
    const Cas cas[] = {
        {"rien entre-temps", [](Connexion&) {}, true},
        {"annulée", [](Connexion& m) { m.annuler(); }, false},
        {"réussie", [](Connexion& m) { m.etat = Etat::succes(); }, false},
        {"passée au mot de passe", [](Connexion& m) { m.parMotDePasse(); }, false},
        {"code demandé", [](Connexion& m) { m.demanderCode(); }, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        FausseApplication app;
        auto m = Connexion::creer(ServicesConnexion{boucle, avis, app, session, sons, [&] { return contextes.creer(); }},
                                  std::nullopt, "r", false);
        m->gardeLaMain = true;
        m->demarrer();
        app.perdrePremierPlan();
        const double t = boucle.maintenant();
        jusqua(t + 0.1);
        c.entreTemps(*m);
        jusqua(t + 0.25 + epsilon);
        EXPECT_EQ(app.activations, c.repris ? 1 : 0);
        m.reset();
        jusqua(boucle.maintenant() + 2000);
    }
}

}  // namespace
