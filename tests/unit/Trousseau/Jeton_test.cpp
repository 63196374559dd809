/*
 * Checks the life of the device token held in the record "jeton-appareil". Creation draws 32
 * random bytes, turns them into 64 lowercase hexadecimal digits and stores them, and returns
 * nothing if the draw or the write fails. The tests build their own store and random source,
 * replace the draw or force store statuses, then compare what creerJeton returned with what
 * lireJeton reads.
 */
#include "Trousseau/Trousseau.h"
#include "fakes/FauxHasard.h"
#include "fakes/TrousseauMemoire.h"

#include <gtest/gtest.h>

#include <numeric>
#include <regex>

namespace {
// regex_match must cover the whole text, so 65 digits or one uppercase letter fail without anchors
// in the pattern.
bool hexMinuscule64(const std::string& texte) { return std::regex_match(texte, std::regex("[0-9a-f]{64}")); }
}  // namespace

TEST(Jeton, OctetsDuHasardEnHexadecimalMinuscule)
{
    TrousseauMemoire memoire;
    FauxHasard hasard;
    hasard.tirage = [](unsigned char* tampon, std::size_t taille) {
        EXPECT_EQ(taille, 32u);
        // The buffer receives 0xe0, 0xe1 and so on; 32 values end exactly at 0xff, without
        // wrapping. Their high bit is set, so a conversion that extended the sign would show up in
        // the digits.
        std::iota(tampon, tampon + taille, static_cast<unsigned char>(0xe0));
        return true;
    };
    Trousseau trousseau(memoire, hasard);
    const auto jeton = trousseau.creerJeton();
    ASSERT_TRUE(jeton);
    EXPECT_EQ(*jeton, "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    ASSERT_NE(memoire.trouver("jeton-appareil"), nullptr);
    EXPECT_EQ(memoire.trouver("jeton-appareil")->libelle, "Ormiane — jeton de cet appareil");
    EXPECT_EQ(memoire.trouver("jeton-appareil")->service, "fr.Norvane.Ormiane.Pavoix");
    EXPECT_EQ(trousseau.lireJeton(), jeton);
}

TEST(Jeton, ChaqueCreationRemplaceLaPrecedente)
{
    TrousseauMemoire memoire;
    FauxHasard hasard;  // une suite qui ne se répète pas
    Trousseau trousseau(memoire, hasard);
    const auto premier = trousseau.creerJeton();
    const auto second = trousseau.creerJeton();
    ASSERT_TRUE(premier && second);
    EXPECT_TRUE(hexMinuscule64(*premier));
    EXPECT_TRUE(hexMinuscule64(*second));
    EXPECT_NE(*premier, *second);
    // The second creation updates the existing record instead of adding another.
    EXPECT_EQ(memoire.nombre("jeton-appareil"), 1u);
    EXPECT_EQ(trousseau.lireJeton(), second);
}

TEST(Jeton, EchecDuHasardNeRangeRien)
{
    TrousseauMemoire memoire;
    memoire.ranger("jeton-appareil", "ancien");
    FauxHasard hasard;
    hasard.tirage = [](unsigned char*, std::size_t) { return false; };
    Trousseau trousseau(memoire, hasard);
    EXPECT_EQ(trousseau.creerJeton(), std::nullopt);
    // The draw comes before any store call, so a failed draw leaves the log empty. This check has
    // to precede lireJeton, which makes a call of its own.
    EXPECT_TRUE(memoire.appels.empty());
    EXPECT_EQ(trousseau.lireJeton(), "ancien");
}

TEST(Jeton, EchecDeLEcritureGardeLAncien)
{
    TrousseauMemoire memoire;
    memoire.ranger("jeton-appareil", "ancien");
    FauxHasard hasard;
    Trousseau trousseau(memoire, hasard);
    memoire.forceMettreAJour = {StatutTrousseau::verrouille, 1};
    EXPECT_EQ(trousseau.creerJeton(), std::nullopt);
    EXPECT_EQ(trousseau.lireJeton(), "ancien");

    // With an empty store the update finds nothing, so the failure now comes from the add and no
    // token is left to read.
    memoire.elements.clear();
    memoire.forceAjouter = {StatutTrousseau::indisponible, 1};
    EXPECT_EQ(trousseau.creerJeton(), std::nullopt);
    EXPECT_EQ(trousseau.lireJeton(), std::nullopt);
}

TEST(Jeton, Effacement)
{
    TrousseauMemoire memoire;
    FauxHasard hasard;
    Trousseau trousseau(memoire, hasard);
    EXPECT_TRUE(trousseau.effacerJeton());  // rien à effacer
    ASSERT_TRUE(trousseau.creerJeton());
    memoire.ranger("ticket", "ok 1");
    EXPECT_TRUE(trousseau.effacerJeton());
    EXPECT_EQ(trousseau.lireJeton(), std::nullopt);
    EXPECT_EQ(memoire.nombre("ticket"), 1u);  // l'autre enregistrement reste
}

// Quelle que soit l'issue d'une écriture incertaine et de sa relecture, creerJeton ne rend
// rien que si l'ancien jeton (ou aucun) est en place, et rend le jeton que le trousseau tient.
TEST(Jeton, JamaisDeNouveauJetonDerriereUnEchec)
{
    for (const bool ancien : {true, false}) {
        for (const bool effet : {true, false}) {
            for (const int relecture : {StatutTrousseau::succes, StatutTrousseau::indisponible}) {
                SCOPED_TRACE(::testing::Message() << "ancien " << ancien << " effet " << effet << " relecture "
                                                  << relecture);
                TrousseauMemoire memoire;
                // A stored token makes the write an update and an empty store makes it an add, so
                // the uncertain status is placed on the call that decides the outcome.
                if (ancien) memoire.ranger("jeton-appareil", "ancien");
                (ancien ? memoire.forceMettreAJour : memoire.forceAjouter) = {StatutTrousseau::incertain, 1, effet};
                // The forced status lasts one copy: the read-back inside creerJeton uses it up,
                // and the lireJeton that follows sees the store as it is.
                memoire.forceCopier = {relecture, relecture == StatutTrousseau::succes ? 0 : 1};
                FauxHasard hasard;
                Trousseau trousseau(memoire, hasard);
                const auto jeton = trousseau.creerJeton();
                const auto tenu = trousseau.lireJeton();
                if (jeton) {
                    EXPECT_TRUE(hexMinuscule64(*jeton));
                    // Tenu pour fait sans relecture possible : seul cas où le trousseau peut
                    // ne pas l'avoir (l'appel est parti, sa réponse n'est jamais venue).
                    if (effet || relecture == StatutTrousseau::succes) {
                        EXPECT_EQ(tenu, jeton);
                    }
                } else {
                    EXPECT_EQ(tenu, ancien ? std::optional<std::string>("ancien") : std::nullopt);
                }
                // Une écriture faite n'est jamais suivie d'un échec.
                EXPECT_EQ(jeton.has_value(), effet || relecture != StatutTrousseau::succes);
            }
        }
    }
}
