#include "Carte/Parcours.h"
#include "Carte/ToucheChiffre.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Focus = std::optional<std::string>;
const Ordre saisie{"champ", "valider", "Revenir à l'empreinte", "Annuler"};
}  // namespace

TEST(Parcours, TabEtMajTabTournentDansLaCarte)
{
    struct Cas {
        Ordre ordre;
        Focus focus;
        bool arriere;
        Focus attendu;
    };
    const std::vector<Cas> cas{
        {saisie, "champ", false, "valider"},
        {saisie, "Annuler", false, "champ"},          // en boucle, jamais hors de la carte
        {saisie, "champ", true, "Annuler"},
        {saisie, "valider", true, "champ"},
        {{"Réessayer", "Mot de passe", "Annuler"}, std::nullopt, false, "Réessayer"},
        {{"Réessayer", "Mot de passe", "Annuler"}, std::nullopt, true, "Annuler"},
        {{"Utiliser le mot de passe", "Annuler"}, "parti", false, "Utiliser le mot de passe"},
        {{"Annuler"}, "Annuler", false, "Annuler"},
        {{}, "Annuler", false, std::nullopt},         // ouverture : rien à atteindre
    };
    for (const Cas& c : cas)
        EXPECT_EQ(suivant(c.ordre, c.focus, c.arriere), c.attendu) << c.focus.value_or("-") << " " << c.arriere;
}

TEST(Parcours, FocusApresUnNouveauReleve)
{
    struct Cas {
        Ordre ordre;
        Focus focus;
        bool nouvellePage, clavier;
        Focus attendu;
    };
    const Ordre echec{"Réessayer", "Mot de passe", "Annuler"};
    const Focus champ = "champ";
    const std::vector<Cas> cas{
        // Une page à champ : le champ prend le focus, d'où qu'on vienne.
        {saisie, "Mot de passe", true, false, "champ"},
        {saisie, "Mot de passe", true, true, "champ"},
        // Une page sans champ : personne à la souris, le premier bouton au clavier.
        {echec, "Utiliser le mot de passe", true, false, std::nullopt},
        {echec, "Utiliser le mot de passe", true, true, "Réessayer"},
        // Même page : le focus reste où il est.
        {echec, "Mot de passe", false, true, "Mot de passe"},
        {saisie, "Annuler", false, false, "Annuler"},
        // Même page, contrôle disparu (flèche éteinte) : le champ le reprend.
        {{"champ", "Annuler"}, "valider", false, true, "champ"},
    };
    for (const Cas& c : cas) {
        const bool aChamp = !c.ordre.empty() && c.ordre.front() == "champ";
        EXPECT_EQ(focusApres(c.ordre, c.focus, c.nouvellePage, aChamp ? champ : std::nullopt, c.clavier), c.attendu)
            << c.focus.value_or("-");
    }
}

TEST(ToucheChiffre, RangDuHautSurToutesLesDispositions)
{
    // Les deux premiers niveaux de la touche (keysyms X), et le chiffre attendu.
    struct Cas {
        const char* touche;
        std::vector<uint32_t> niveaux;
        std::optional<char> attendu;
    };
    const std::vector<Cas> cas{
        {"fr & 1", {0x26, 0x31}, '1'},
        {"fr é 2", {0xe9, 0x32}, '2'},
        {"fr \" 3", {0x22, 0x33}, '3'},
        {"fr ç 9", {0xe7, 0x39}, '9'},
        {"fr à 0", {0xe0, 0x30}, '0'},
        {"de 1 !", {0x31, 0x21}, '1'},
        {"de 3 §", {0x33, 0xa7}, '3'},
        {"us 0 )", {0x30, 0x29}, '0'},
        {"lettre a A", {0x61, 0x41}, std::nullopt},
        {"fr ^ ¨ (morte)", {0xfe52, 0xfe57}, std::nullopt},
        {"pavé numérique", {0xff9c, 0xffb1}, std::nullopt},  // KP_End, KP_1 : par la méthode de saisie
        {"aucun niveau", {}, std::nullopt},
    };
    for (const Cas& c : cas) EXPECT_EQ(chiffreDeTouche(c.niveaux), c.attendu) << c.touche;
}
