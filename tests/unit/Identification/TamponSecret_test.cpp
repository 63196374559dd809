#include "Plateforme/TamponSecret.h"

#include <gtest/gtest.h>

#include <cstring>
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
