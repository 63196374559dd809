/*
 * Checks how Trousseau writes, reads and erases records through an in-memory store that logs its
 * calls and can be told to fail. Writing tries an update first and adds if nothing was found;
 * erasing tries a deletion, then falls back to overwriting with "-", which reads as absent. When a
 * change ends as uncertain, the record is read back to decide the result. The tests set forced
 * statuses before the call, then compare the returned value, the order of operations and what the
 * store still holds. The last test covers UTF-8 validation alone.
 */
#include "Trousseau/Trousseau.h"
#include "fakes/CaptureJournal.h"
#include "fakes/FauxHasard.h"
#include "fakes/TrousseauMemoire.h"

#include <gtest/gtest.h>

namespace {
using Ops = std::vector<std::string>;

// The trousseau works on these same two objects, so they are declared before it and destroyed
// after it. GoogleTest builds a new fixture for each test, so elements, logged calls and forced
// statuses do not carry over from one test to the next.
struct Enregistrements : ::testing::Test {
    TrousseauMemoire memoire;
    FauxHasard hasard;
    Trousseau trousseau{memoire, hasard};
};
}  // namespace

TEST_F(Enregistrements, RequeteDeBaseExactementClasseServiceCompte)
{
    // The comparison covers the whole request, so an extra key would fail the test as much as a
    // wrong value.
    const Requete attendue = {{"classe", "mot-de-passe-generique"},
                              {"service", "fr.Norvane.Ormiane.Pavoix"},
                              {"compte", "ticket"}};
    EXPECT_EQ(Trousseau::requete("ticket"), attendue);
}

TEST_F(Enregistrements, LectureDesValeursRangees)
{
    struct Cas {
        std::string rangee;
        std::optional<std::string> lue;
    };
    // Two kinds of stored bytes read as absent: the empty string or the marker "-", and bytes that
    // are not valid UTF-8. The marker must match exactly: "--" and a single space come back as
    // text.
    const Cas cas[] = {
        {"abc", "abc"},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"--", "--"},
        {" ", " "},
        {"Léa — été ✓ 𝄞", "Léa — été ✓ 𝄞"},
        {"\xff", std::nullopt},
        {"ok \xc3", std::nullopt},         // séquence tronquée
        {"\xc0\xaf", std::nullopt},        // forme trop longue
        {"\xed\xa0\x80", std::nullopt},    // demi-code de substitution
        {"\xf4\x90\x80\x80", std::nullopt},  // au-delà de U+10FFFF
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.rangee);
        memoire.elements.clear();
        memoire.ranger("jeton-appareil", c.rangee);
        EXPECT_EQ(trousseau.lireTrousseau("jeton-appareil"), c.lue);
    }
}

TEST_F(Enregistrements, LectureSansElementOuEnEchec)
{
    EXPECT_EQ(trousseau.lireTrousseau("jamais-ecrit"), std::nullopt);
    memoire.ranger("jeton-appareil", "abc");
    for (int statut : {StatutTrousseau::introuvable, StatutTrousseau::verrouille, StatutTrousseau::indisponible, 1}) {
        // The second number is how many calls the forced status lasts. With 1, the next copy fails
        // and the one after it is normal, which is why the read after the loop finds "abc" again.
        memoire.forceCopier = {statut, 1};
        EXPECT_EQ(trousseau.lireTrousseau("jeton-appareil"), std::nullopt) << statut;
    }
    EXPECT_EQ(trousseau.lireTrousseau("jeton-appareil"), "abc");
    // Un autre service ou un autre compte ne se lit jamais.
    memoire.ranger("ticket", "ok 1", "x", "autre.service");
    EXPECT_EQ(trousseau.lireTrousseau("ticket"), std::nullopt);
    for (const auto& appel : memoire.appels) EXPECT_EQ(appel.requete.count("reference"), 0u);
}

TEST_F(Enregistrements, PremiereEcritureAjouteAvecLeLibelleLaSecondeGardeLeLibelle)
{
    EXPECT_TRUE(trousseau.ecrireTrousseau("ticket", "ok 1", "premier"));
    // The update runs first and finds nothing, so the add follows. The label takes effect with the
    // add alone, so the later write with "second" changes the data and leaves "premier".
    EXPECT_EQ(memoire.operations(), (Ops{"mettreAJour", "ajouter"}));
    EXPECT_EQ(memoire.appels[1].requete, Trousseau::requete("ticket"));
    memoire.appels.clear();
    EXPECT_TRUE(trousseau.ecrireTrousseau("ticket", "ok 2", "second"));
    EXPECT_EQ(memoire.operations(), (Ops{"mettreAJour"}));
    EXPECT_EQ(memoire.appels[0].requete, Trousseau::requete("ticket"));
    ASSERT_EQ(memoire.nombre("ticket"), 1u);
    EXPECT_EQ(memoire.trouver("ticket")->libelle, "premier");
    EXPECT_EQ(trousseau.lireTrousseau("ticket"), "ok 2");
}

TEST_F(Enregistrements, AjoutEssayeSeulementQuandRienNestTrouve)
{
    struct Cas {
        int statutMiseAJour;
        int statutAjout;
        bool rendu;
        Ops operations;
    };
    // introuvable is the one update status that leads to an add. Another failure, such as
    // verrouille or -25299, ends with false after a single call, even though the add is set to
    // succeed.
    const Cas cas[] = {
        {StatutTrousseau::introuvable, StatutTrousseau::succes, true, {"mettreAJour", "ajouter"}},
        {StatutTrousseau::introuvable, StatutTrousseau::verrouille, false, {"mettreAJour", "ajouter"}},
        {StatutTrousseau::introuvable, -61, false, {"mettreAJour", "ajouter"}},
        {StatutTrousseau::verrouille, StatutTrousseau::succes, false, {"mettreAJour"}},
        {StatutTrousseau::indisponible, StatutTrousseau::succes, false, {"mettreAJour"}},
        {-25299, StatutTrousseau::succes, false, {"mettreAJour"}},
        {StatutTrousseau::succes, StatutTrousseau::succes, true, {"mettreAJour"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.statutMiseAJour);
        memoire.appels.clear();
        memoire.forceMettreAJour = {c.statutMiseAJour, 1};
        // A count of 0 means that nothing is forced, so an add that is reached runs normally on
        // the store.
        memoire.forceAjouter = {c.statutAjout, c.statutAjout == StatutTrousseau::succes ? 0 : 1};
        EXPECT_EQ(trousseau.ecrireTrousseau("jeton-appareil", "v", "l"), c.rendu);
        EXPECT_EQ(memoire.operations(), c.operations);
    }
}

TEST_F(Enregistrements, ValeursVidesOuMarqueSeLisentAbsentes)
{
    for (const char* valeur : {"", "-"}) {
        // Writing returns true for both values because the bytes are stored; it is reading that
        // treats them as absent. Erasing by overwriting with "-" depends on this.
        EXPECT_TRUE(trousseau.ecrireTrousseau("jeton-appareil", valeur, "l"));
        EXPECT_EQ(trousseau.lireTrousseau("jeton-appareil"), std::nullopt) << valeur;
    }
    EXPECT_TRUE(trousseau.ecrireTrousseau("jeton-appareil", "Zoé ☃", "l"));
    EXPECT_EQ(trousseau.lireTrousseau("jeton-appareil"), "Zoé ☃");
}

TEST_F(Enregistrements, Effacement)
{
    // Absent : vrai, sans écrasement.
    EXPECT_TRUE(trousseau.effacerTrousseau("jeton-appareil"));
    EXPECT_EQ(memoire.operations(), (Ops{"supprimer"}));
    EXPECT_EQ(memoire.appels[0].requete, Trousseau::requete("jeton-appareil"));

    // Présent : supprimé.
    memoire.ranger("jeton-appareil", "abc", "libellé");
    memoire.appels.clear();
    EXPECT_TRUE(trousseau.effacerTrousseau("jeton-appareil"));
    EXPECT_EQ(memoire.nombre("jeton-appareil"), 0u);

    // Suppression refusée : écrasé par "-", libellé gardé, se lit absent.
    memoire.ranger("jeton-appareil", "abc", "libellé");
    memoire.appels.clear();
    memoire.forceSupprimer = {-25293, 1};
    // True here means that the value no longer reads, not that the record is gone: the element
    // stays in the store with "-" as its data.
    EXPECT_TRUE(trousseau.effacerTrousseau("jeton-appareil"));
    EXPECT_EQ(memoire.operations(), (Ops{"supprimer", "mettreAJour"}));
    EXPECT_EQ(memoire.appels[1].requete, Trousseau::requete("jeton-appareil"));
    ASSERT_NE(memoire.trouver("jeton-appareil"), nullptr);
    EXPECT_EQ(memoire.trouver("jeton-appareil")->donnees, "-");
    EXPECT_EQ(memoire.trouver("jeton-appareil")->libelle, "libellé");
    EXPECT_EQ(trousseau.lireTrousseau("jeton-appareil"), std::nullopt);

    // Suppression et écrasement refusés : faux, jamais d'ajout.
    memoire.appels.clear();
    memoire.forceSupprimer = {StatutTrousseau::verrouille, 1};
    memoire.forceMettreAJour = {StatutTrousseau::verrouille, 1};
    EXPECT_FALSE(trousseau.effacerTrousseau("jeton-appareil"));
    EXPECT_EQ(memoire.operations(), (Ops{"supprimer", "mettreAJour"}));

    // Suppression refusée sans rien à écraser : l'écrasement ne trouve rien, faux.
    memoire.elements.clear();
    memoire.forceSupprimer = {-25293, 1};
    EXPECT_FALSE(trousseau.effacerTrousseau("jeton-appareil"));
}

namespace {
// Expected in the journal when an uncertain change could not be read back. The tests compare the
// exact text, so a change of wording must be made here too.
constexpr const char* tenue = "trousseau : écriture restée sans réponse, tenue pour faite";
using Force = TrousseauMemoire::Force;
}  // namespace

TEST_F(Enregistrements, LectureDistingueLEchecDeLAbsence)
{
    struct Cas {
        std::optional<std::string> rangee;
        int statutCopie;  // succes : pas de statut imposé
        std::optional<std::string> texte;
        bool echec;
    };
    // lecture returns a text and a failure flag, where lireTrousseau gives the same empty result
    // for both absence and failure. introuvable is an absence, so echec stays false even with
    // "abc" in the store; indisponible, verrouille and -61 set it.
    const Cas cas[] = {
        {"abc", StatutTrousseau::succes, "abc", false},
        {std::nullopt, StatutTrousseau::succes, std::nullopt, false},  // jamais écrit
        {"-", StatutTrousseau::succes, std::nullopt, false},           // se lit absent : pas un échec
        {"\xff", StatutTrousseau::succes, std::nullopt, false},
        {"abc", StatutTrousseau::introuvable, std::nullopt, false},
        {"abc", StatutTrousseau::indisponible, std::nullopt, true},
        {"abc", StatutTrousseau::verrouille, std::nullopt, true},
        {"abc", -61, std::nullopt, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.rangee.value_or("(rien)") + " " + std::to_string(c.statutCopie));
        memoire.elements.clear();
        if (c.rangee) memoire.ranger("jeton-appareil", *c.rangee);
        memoire.forceCopier = {c.statutCopie, c.statutCopie == StatutTrousseau::succes ? 0 : 1};
        const auto lue = trousseau.lecture("jeton-appareil");
        EXPECT_EQ(lue.texte, c.texte);
        EXPECT_EQ(lue.echec, c.echec);
    }
}

// Une écriture dont la réponse n'est pas venue à temps est relue : elle est faite si la
// valeur écrite est en place, pas faite sinon ; tenue pour faite si la relecture échoue.
TEST_F(Enregistrements, EcritureIncertaineRelueAvantDeConclure)
{
    struct Cas {
        const char* nom;
        bool elementExistant;  // sinon : la mise à jour ne trouve rien, l'ajout suit
        bool effet;            // l'écriture incertaine a-t-elle eu lieu ?
        int statutRelecture;   // succes : relecture normale
        bool rendu;
        Ops operations;
        bool journal;
    };
    // In "ajout pas fait", the update finds nothing, the add answers incertain without effect, the
    // read-back finds no element, and the result is false. When the read-back itself fails, the
    // result is true even if the write had no effect, and the journal message records that the
    // outcome was assumed.
    const Cas cas[] = {
        {"mise à jour faite", true, true, StatutTrousseau::succes, true, {"mettreAJour", "copier"}, false},
        {"mise à jour pas faite", true, false, StatutTrousseau::succes, false, {"mettreAJour", "copier"}, false},
        {"ajout fait", false, true, StatutTrousseau::succes, true, {"mettreAJour", "ajouter", "copier"}, false},
        {"ajout pas fait", false, false, StatutTrousseau::succes, false, {"mettreAJour", "ajouter", "copier"}, false},
        {"relecture muette, mise à jour", true, false, StatutTrousseau::indisponible, true,
         {"mettreAJour", "copier"}, true},
        {"relecture muette, ajout", false, true, StatutTrousseau::indisponible, true,
         {"mettreAJour", "ajouter", "copier"}, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Journal, store and trousseau are new for each case, so messages, calls and unused forced
        // statuses cannot reach the next one.
        CaptureJournal journal;
        TrousseauMemoire m;
        Trousseau t(m, hasard);
        if (c.elementExistant) {
            m.ranger("jeton-appareil", "ancien", "premier");
            // The third field says whether the forced call still changes the store. It separates
            // the status the trousseau sees from what really happened, which it can learn only by
            // reading back.
            m.forceMettreAJour = {StatutTrousseau::incertain, 1, c.effet};
        } else {
            m.forceAjouter = {StatutTrousseau::incertain, 1, c.effet};
        }
        m.forceCopier = {c.statutRelecture, c.statutRelecture == StatutTrousseau::succes ? 0 : 1};
        EXPECT_EQ(t.ecrireTrousseau("jeton-appareil", "nouveau", "l"), c.rendu);
        EXPECT_EQ(m.operations(), c.operations);
        // The read-back must target the same record with the same plain request as the write, or
        // it would prove nothing about it.
        for (const auto& appel : m.appels) EXPECT_EQ(appel.requete, Trousseau::requete("jeton-appareil"));
        EXPECT_EQ(journal.messages(), c.journal ? std::vector<std::string>{tenue} : std::vector<std::string>{});
    }
}

TEST_F(Enregistrements, RelectureParLesOctetsBruts)
{
    // "-" se lit absent, mais c'est bien la valeur écrite : la relecture compare les octets.
    memoire.ranger("ticket", "x");
    memoire.forceMettreAJour = {StatutTrousseau::incertain, 1, true};
    EXPECT_TRUE(trousseau.ecrireTrousseau("ticket", "-", "l"));
    // This time nothing is written: the store still holds "-" while "" was wanted. Both read as
    // absent, so comparing the read texts would report success; comparing the bytes gives false.
    memoire.forceMettreAJour = {StatutTrousseau::incertain, 1, false};
    EXPECT_FALSE(trousseau.ecrireTrousseau("ticket", "", "l"));
    EXPECT_EQ(memoire.trouver("ticket")->donnees, "-");
}

TEST_F(Enregistrements, EffacementIncertainRelu)
{
    struct Cas {
        const char* nom;
        Force suppression;
        Force ecrasement;   // fois 0 : écrasement normal
        int statutRelecture;  // succes : relectures normales
        bool rendu;
        Ops operations;
        std::optional<std::string> reste;  // la valeur restée, rien : élément supprimé
        bool journal;
    };
    const int incertain = StatutTrousseau::incertain;
    // An uncertain deletion is read back first: an element that is gone gives true, and one still
    // there is overwritten. If the overwrite is itself uncertain, it gets its own read-back; if it
    // fails outright, the result is false and "abc" remains. In the last row the read-back fails,
    // so the deletion is taken as done: the result is true while "abc" is still stored, and no
    // overwrite is tried.
    const Cas cas[] = {
        {"suppression faite", {incertain, 1, true}, {}, StatutTrousseau::succes, true, {"supprimer", "copier"},
         std::nullopt, false},
        {"suppression pas faite : écrasée", {incertain, 1, false}, {}, StatutTrousseau::succes, true,
         {"supprimer", "copier", "mettreAJour"}, "-", false},
        {"suppression pas faite, écrasement qui ne part pas", {incertain, 1, false},
         {StatutTrousseau::indisponible, 1}, StatutTrousseau::succes, false, {"supprimer", "copier", "mettreAJour"},
         "abc", false},
        {"suppression refusée, écrasement fait", {-25293, 1}, {incertain, 1, true}, StatutTrousseau::succes, true,
         {"supprimer", "mettreAJour", "copier"}, "-", false},
        {"suppression refusée, écrasement pas fait", {-25293, 1}, {incertain, 1, false}, StatutTrousseau::succes,
         false, {"supprimer", "mettreAJour", "copier"}, "abc", false},
        {"relecture muette", {incertain, 1, false}, {}, StatutTrousseau::indisponible, true, {"supprimer", "copier"},
         "abc", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        CaptureJournal journal;
        TrousseauMemoire m;
        Trousseau t(m, hasard);
        m.ranger("jeton-appareil", "abc", "libellé");
        m.forceSupprimer = c.suppression;
        m.forceMettreAJour = c.ecrasement;
        m.forceCopier = {c.statutRelecture, c.statutRelecture == StatutTrousseau::succes ? 0 : 1};
        EXPECT_EQ(t.effacerTrousseau("jeton-appareil"), c.rendu);
        EXPECT_EQ(m.operations(), c.operations);
        // The store is inspected directly because lireTrousseau would show "-" and a missing
        // element alike. A null pointer means that the element was removed.
        const auto* reste = m.trouver("jeton-appareil");
        EXPECT_EQ(reste ? std::optional<std::string>(reste->donnees) : std::nullopt, c.reste);
        EXPECT_EQ(journal.messages(), c.journal ? std::vector<std::string>{tenue} : std::vector<std::string>{});
    }
}

TEST_F(Enregistrements, SeanceBorneToutesLesOperationsDeSaVie)
{
    memoire.ranger("ticket", "ok 1");
    {
        // The bound lasts from construction to destruction, hence the inner block. Calls made
        // inside it carry 4.4 without receiving it as an argument.
        Trousseau::Seance seance(trousseau, 4.4);
        EXPECT_EQ(trousseau.lireTrousseau("ticket"), "ok 1");
        EXPECT_TRUE(trousseau.effacerTrousseau("ticket"));
    }
    EXPECT_EQ(trousseau.lireTrousseau("ticket"), std::nullopt);
    // The bound is set once for the session, not once per operation: two calls ran inside it, yet
    // bornes holds a single 4.4.
    EXPECT_EQ(memoire.bornes, std::vector<double>{4.4});
    ASSERT_EQ(memoire.appels.size(), 3u);
    EXPECT_EQ(memoire.appels[0].borne, 4.4);
    EXPECT_EQ(memoire.appels[1].borne, 4.4);
    EXPECT_EQ(memoire.appels[2].borne, std::nullopt);  // après la séance
}

TEST(Utf8, Validation)
{
    struct Cas {
        std::string octets;
        bool valide;
    };
    // Several rows sit on either side of a limit: "\xe0\xa0\x80" is the smallest valid three-byte
    // form, while "\xe0\x9f\xbf" encodes a value that fits in two bytes and is refused.
    // "\xed\xbf\xbf" is a surrogate, and 0x28 in "\xe2\x28\xa1" is not a continuation byte. The
    // row with a zero byte gives its length, 3, because the literal alone would stop at that byte.
    const Cas cas[] = {
        {"", true},
        {std::string("a\0b", 3), true},
        {"\x7f", true},
        {"\xc2\x80", true},
        {"\xdf\xbf", true},
        {"\xe0\xa0\x80", true},
        {"\xef\xbf\xbf", true},
        {"\xf0\x90\x80\x80", true},
        {"\xf4\x8f\xbf\xbf", true},
        {"\x80", false},
        {"\xc1\xbf", false},
        {"\xe0\x9f\xbf", false},
        {"\xf0\x8f\xbf\xbf", false},
        {"\xed\xbf\xbf", false},
        {"\xf8\x88\x80\x80\x80", false},
        {"\xe2\x82", false},
        {"\xe2\x28\xa1", false},
    };
    for (const auto& c : cas) EXPECT_EQ(estUtf8(c.octets), c.valide) << ::testing::PrintToString(c.octets);
}
