/*
 * Checks that two Etat values are equal only when both case and message match, and that est()
 * looks at the case alone. A table drives the equality checks, while the direct checks cover est()
 * and the message being absent when none was given.
 */
#include "Identification/Etat.h"

#include <gtest/gtest.h>

TEST(Etat, EgaliteParCasEtMessage)
{
    struct Cas {
        Etat a, b;
        bool egaux;
    };
    const Cas cas[] = {
        {Etat::attente(), Etat{}, true},
        {Etat::saisie(), Etat::saisie(), true},
        {Etat::saisie(), Etat::saisie("Mot de passe incorrect"), false},
        {Etat::saisie("x"), Etat::code("x"), false},
        {Etat::code("Code refusé"), Etat::code("Code refusé"), true},
        {Etat::echec("Empreinte non reconnue"), Etat::echec("Lecture interrompue"), false},
        {Etat::succes(), Etat::ouverture(), false},
        {Etat::verification(), Etat::verification(), true},
    };
    for (const auto& c : cas) EXPECT_EQ(c.a == c.b, c.egaux) << nomCas(c.a.cas) << " / " << nomCas(c.b.cas);
}

TEST(Etat, EstIgnoreLeMessage)
{
    EXPECT_TRUE(Etat::code("Code refusé").est(Etat::Cas::code));
    EXPECT_TRUE(Etat::code().est(Etat::Cas::code));
    EXPECT_FALSE(Etat::saisie().est(Etat::Cas::code));
    EXPECT_FALSE(Etat::succes().message.has_value());
}
