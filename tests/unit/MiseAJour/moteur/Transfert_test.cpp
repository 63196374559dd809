#include "MiseAJour/moteur/Transfert.h"

#include <gtest/gtest.h>

TEST(Transfert, AdressesPermises)
{
    struct Cas {
        const char* adresse;
        bool fichierPermis;
        bool permise;
    };
    const Cas cas[] = {
        {"https://maj.exemple.fr/flux.xml", false, true},
        {"http://127.0.0.1:8080/flux.xml", false, true},
        {"http://localhost/flux.xml", false, true},
        {"http://[::1]:9/flux.xml", false, true},
        {"http://maj.exemple.fr/flux.xml", false, false},
        {"http://127.0.0.1.exemple.fr/flux.xml", false, false},
        {"file:///srv/maj/flux.xml", true, true},
        {"file:///srv/maj/flux.xml", false, false},
        {"ftp://maj.exemple.fr/flux.xml", true, false},
        {"gopher://127.0.0.1/", true, false},
        {"pas une adresse", true, false},
        {"", true, false},
    };
    for (const auto& c : cas) EXPECT_EQ(!Transfert::adresseRefusee(c.adresse, c.fichierPermis), c.permise) << c.adresse;
}

TEST(Transfert, Resolution)
{
    EXPECT_EQ(Transfert::resoudre("https://a.fr/maj/flux.xml", "p.tar.gz").value_or(""), "https://a.fr/maj/p.tar.gz");
    EXPECT_EQ(Transfert::resoudre("https://a.fr/maj/flux.xml", "/x/p.tar.gz").value_or(""), "https://a.fr/x/p.tar.gz");
    EXPECT_EQ(Transfert::resoudre("https://a.fr/maj/flux.xml", "https://b.fr/p").value_or(""), "https://b.fr/p");
    EXPECT_EQ(Transfert::resoudre("file:///srv/maj/flux.xml", "p.tar.gz").value_or(""), "file:///srv/maj/p.tar.gz");
}
