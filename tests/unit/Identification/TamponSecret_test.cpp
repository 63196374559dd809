#include "Plateforme/TamponSecret.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

TEST(TamponSecret, GardeLeTexteTermineParUnNul)
{
    const char* cas[] = {"", "a", "mot de passe é", "x\0y"};
    for (const char* texte : cas) {
        TamponSecret t{std::string_view(texte)};
        EXPECT_STREQ(t.c_str(), texte);
        EXPECT_EQ(t.taille(), std::strlen(texte));
        EXPECT_EQ(t.vide(), *texte == '\0');
    }
    std::string long_(10000, 'z');  // plus d'une page
    TamponSecret grand(long_);
    EXPECT_EQ(grand.taille(), long_.size());
    EXPECT_EQ(std::string(grand.c_str()), long_);
}

TEST(TamponSecret, DeplaceSansCopieEtVideLaSource)
{
    TamponSecret a("secret");
    const char* octets = a.c_str();
    TamponSecret b(std::move(a));
    EXPECT_EQ(b.c_str(), octets);
    EXPECT_STREQ(a.c_str(), "");  // NOLINT : l'état après déplacement est défini
    EXPECT_EQ(a.taille(), 0u);

    TamponSecret c("autre");
    c = std::move(b);
    EXPECT_STREQ(c.c_str(), "secret");
}

// Saisi morceau par morceau, au-delà d'une page : le texte suit, toujours terminé par un nul.
TEST(TamponSecret, AjouteParMorceauxEtGrandit)
{
    TamponSecret t;
    EXPECT_TRUE(t.vide());
    EXPECT_STREQ(t.c_str(), "");
    std::string attendu;
    for (int i = 0; i < 1000; ++i) {
        const std::string morceau = std::to_string(i) + "é";
        ASSERT_TRUE(t.ajouter(morceau));
        attendu += morceau;
        ASSERT_EQ(t.vue(), attendu);
        ASSERT_EQ(t.c_str()[t.taille()], '\0');
    }
    EXPECT_GT(t.taille(), 4096u);
    if (::geteuid() == 0) {
        EXPECT_TRUE(t.verrouille());
    }
    EXPECT_TRUE(t.ajouter(""));
    EXPECT_EQ(t.vue(), attendu);
}

// Ce qui est retiré est mis à zéro dans le tampon même.
TEST(TamponSecret, TronquerEtEffacerMettentAZero)
{
    TamponSecret t("motdepasse");
    const char* octets = t.c_str();
    t.tronquer(3);
    EXPECT_EQ(t.vue(), "mot");
    for (int i = 3; i < 11; ++i) EXPECT_EQ(octets[i], '\0') << i;
    t.tronquer(5);  // plus long que le texte : rien ne change
    EXPECT_EQ(t.vue(), "mot");
    t.effacer();
    EXPECT_TRUE(t.vide());
    for (int i = 0; i < 11; ++i) EXPECT_EQ(octets[i], '\0') << i;
    ASSERT_TRUE(t.ajouter("x"));
    EXPECT_EQ(t.c_str(), octets);  // les mêmes pages resservent
    EXPECT_EQ(t.vue(), "x");
}
