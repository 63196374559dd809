/*
 * Checks the words the card shows and how far they shrink to fit a width. The table tests put a
 * state in, then compare the title and hint that textes() derives from a ModeleCarte snapshot. The
 * snapshot is either filled by hand or read with ModeleCarte::lire from a live model that
 * Apercu::poser has set by name. The other tests cover the greeting, the starting of a previewed
 * model and text measurement.
 */
#include "Banc.h"
#include "Carte/Apercu.h"
#include "Carte/ModeleCarte.h"
#include "Carte/Texte.h"
#include "fakes/CaptureJournal.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Salutation, SelonLHeure)
{
    // The evening greeting starts at exactly 18 and ends at midnight: 17 is still day, 23 is
    // evening, and 0 and 5 are day again.
    EXPECT_STREQ(salutation(17), "Bonjour");
    EXPECT_STREQ(salutation(18), "Bonsoir");
    EXPECT_STREQ(salutation(23), "Bonsoir");
    EXPECT_STREQ(salutation(0), "Bonjour");
    EXPECT_STREQ(salutation(5), "Bonjour");
    EXPECT_EQ(salut(9, "Léa"), "Bonjour Léa");
    EXPECT_EQ(salut(20, std::nullopt), "Bonsoir");
    EXPECT_EQ(salut(20, ""), "Bonsoir");  // pas d'espace en trop
    // Le prénom dessiné suit la même règle que le prénom rangé.
    EXPECT_EQ(salut(9, std::string("L\xE9" "a\x1B\r")), "Bonjour L\xEF\xBF\xBD" "a");
    // Both characters are control characters and get dropped. Nothing is left of the name, so the
    // separating space goes too, as it does for an empty name.
    EXPECT_EQ(salut(9, std::string("\x1B\x07")), "Bonjour");
}

TEST(Textes, ParEtat)
{
    struct Cas {
        Etat etat;
        int essais;
        bool pause;
        const char* titre;
        const char* indice;
    };
    // The number of tries shows only once a password entry carries a message: the first row has 5
    // tries and a blank hint. Counts of 1 and 0 both read "Dernier essai". The pause flag picks
    // between the two waiting texts. A blank hint is a single space, not an empty string.
    const Cas cas[] = {
        {Etat::saisie(), 5, false, "Saisissez votre mot de passe", " "},
        {Etat::saisie("Mot de passe incorrect"), 3, false, "Mot de passe incorrect", "Encore 3 essais"},
        {Etat::saisie("Mot de passe incorrect"), 2, false, "Mot de passe incorrect", "Encore 2 essais"},
        {Etat::saisie("Mot de passe incorrect"), 1, false, "Mot de passe incorrect", "Dernier essai"},
        {Etat::saisie("Mot de passe incorrect"), 0, false, "Mot de passe incorrect", "Dernier essai"},
        {Etat::code(), 5, false, "Saisissez votre code d'enrôlement",
         "Demandez-le à un dirigeant\u00A0: il vaut 15\u00A0minutes"},
        {Etat::code("Code refusé"), 5, false, "Code refusé", "Inconnu, expiré ou déjà utilisé"},
        {Etat::echec("Le lecteur est verrouillé"), 5, false, "Le lecteur est verrouillé",
         "Réessayez, ou utilisez votre mot de passe"},
        {Etat::attente(), 5, true, "Cliquez sur cette fenêtre", "pour reprendre la lecture de l'empreinte"},
        {Etat::attente(), 5, false, "Posez le doigt sur le lecteur", "pour ouvrir votre session"},
        {Etat::verification(), 5, false, "Vérification…", " "},
        {Etat::succes(), 5, false, "Session ouverte", " "},
        {Etat::ouverture(), 5, false, "Ouverture de votre session…", " "},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.titre);
        ModeleCarte m;
        m.etat = c.etat;
        m.essaisRestants = c.essais;
        m.enPause = c.pause;
        const Textes t = textes(m);
        EXPECT_EQ(t.titre, c.titre);
        EXPECT_EQ(t.indice, c.indice);
    }
}

TEST(Apercu, EtatsNommes)
{
    struct Cas {
        const char* nom;
        Etat etat;
        const char* chiffres;
        const char* titre;
        const char* indice;
    };
    // "ouverture" and "verificationcode" expect equal states but different titles, so comparing
    // states alone would not tell them apart. "motdepassefaux" keeps the full 5 tries despite its
    // error message.
    const Cas cas[] = {
        {"succes", Etat::succes(), "", "Session ouverte", " "},
        {"echec", Etat::echec("Empreinte non reconnue"), "", "Empreinte non reconnue",
         "Réessayez, ou utilisez votre mot de passe"},
        {"motdepasse", Etat::saisie(), "", "Saisissez votre mot de passe", " "},
        {"motdepassefaux", Etat::saisie("Mot de passe incorrect"), "", "Mot de passe incorrect", "Encore 5 essais"},
        {"ouverture", Etat::ouverture(), "", "Ouverture de votre session…", " "},
        {"code", Etat::code(), "", "Saisissez votre code d'enrôlement",
         "Demandez-le à un dirigeant\u00A0: il vaut 15\u00A0minutes"},
        {"codesaisi", Etat::code(), "9063", "Saisissez votre code d'enrôlement",
         "Demandez-le à un dirigeant\u00A0: il vaut 15\u00A0minutes"},
        {"codecomplet", Etat::code(), "906341", "Saisissez votre code d'enrôlement",
         "Demandez-le à un dirigeant\u00A0: il vaut 15\u00A0minutes"},
        {"coderefuse", Etat::code("Code refusé"), "", "Code refusé", "Inconnu, expiré ou déjà utilisé"},
        {"verificationcode", Etat::ouverture(), "", "Vérification du code…", " "},
        {"attente", Etat::attente(), "", "Posez le doigt sur le lecteur", "pour ouvrir votre session"},
        // Aucun nom ne donne la vérification du mot de passe ; la casse et les accents comptent.
        {"verification", Etat::attente(), "", "Posez le doigt sur le lecteur", "pour ouvrir votre session"},
        {"Succes", Etat::attente(), "", "Posez le doigt sur le lecteur", "pour ouvrir votre session"},
        {"succès", Etat::attente(), "", "Posez le doigt sur le lecteur", "pour ouvrir votre session"},
        {"", Etat::attente(), "", "Posez le doigt sur le lecteur", "pour ouvrir votre session"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A new capture for each row, in place before poser runs, keeps the count below to that
        // row's own lines.
        CaptureJournal journal;
        ModeleEssai essai(true);
        Apercu::poser(*essai.modele, c.nom);
        EXPECT_EQ(essai.modele->etat(), c.etat);
        EXPECT_EQ(essai.modele->chiffres(), c.chiffres);
        const Textes t = textes(ModeleCarte::lire(*essai.modele));
        EXPECT_EQ(t.titre, c.titre);
        EXPECT_EQ(t.indice, c.indice);
        // Seul le code complet note « six chiffres saisis », une fois.
        const auto lignes = journal.messages();
        const auto n = std::count(lignes.begin(), lignes.end(), "six chiffres saisis");
        // Four digits ("codesaisi") must log nothing; six must log exactly one line. The
        // std::string makes == compare characters rather than pointers.
        EXPECT_EQ(n, std::string(c.nom) == "codecomplet" ? 1 : 0);
    }
}

TEST(Apercu, ModeleJamaisDemarre)
{
    ModeleEssai essai(true);
    Apercu::poser(*essai.modele, "code");
    // Taken after poser, so the later comparison isolates what demarrer adds to the loop: nothing
    // may be queued, whatever was already waiting.
    const size_t avant = plateformeEssai().boucle_.enAttente();
    essai.modele->demarrer();
    EXPECT_EQ(essai.modele->etat(), Etat::code());
    EXPECT_EQ(plateformeEssai().boucle_.enAttente(), avant);
    EXPECT_EQ(essai.application.observateurs(), 0u);
}

TEST(Texte, ReductionPourTenir)
{
    // La salutation se réduit jusqu'à 0,6, le titre et l'indice jusqu'à 0,8 ; au-delà, troncature.
    EXPECT_EQ(facteurReduction(300, 344, 0.6), 1);
    // 344 / 500 = 0.688, which is above the 0.6 floor and so is used as is. For 700 the ratio
    // would be about 0.49, so the floor applies; with a floor of 0.8, 0.688 is raised to 0.8. Text
    // that already fits stays at 1 and is not enlarged.
    EXPECT_NEAR(facteurReduction(500, 344, 0.6), 0.688, 1e-9);
    EXPECT_EQ(facteurReduction(700, 344, 0.6), 0.6);
    EXPECT_EQ(facteurReduction(500, 344, 0.8), 0.8);
    // Les polices se trouvent (ou un repli) : une ligne a une hauteur et un texte une largeur.
    EXPECT_GT(hauteurLigne({32, 700, true}), 30);
    // Only the order of the two widths is checked, because exact widths depend on the font found
    // on the machine.
    EXPECT_GT(largeurTexte("Bonjour Léa", {32, 700, true}), largeurTexte("Bonjour", {32, 700, true}));
}
