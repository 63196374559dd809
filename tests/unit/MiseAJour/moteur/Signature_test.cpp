/*
 * Checks that an Ed25519 signature is accepted for the exact data, signature and key that belong
 * together, and refused once one of them changes.
 */
#include "MiseAJour/moteur/Signature.h"

#include "Essais.h"

#include <gtest/gtest.h>

TEST(Signature, Ed25519)
{
    const PaireCles cles;
    const PaireCles autre;
    const std::string donnees = "archive de la publication";
    const std::string bonne = cles.signer(donnees);
    auto verifier = [](const std::string& d, const std::string& s, const std::string& c) {
        return signatureValide(reinterpret_cast<const unsigned char*>(d.data()), d.size(), s, c);
    };
    EXPECT_TRUE(verifier(donnees, bonne, cles.publique));

    std::string alteree = donnees;
    // Flipping one bit is enough: data and signature keep their lengths, so only the cryptographic
    // check can refuse them.
    alteree[3] ^= 1;
    std::string signatureAlteree = bonne;
    signatureAlteree[10] ^= 0x40;
    EXPECT_FALSE(verifier(alteree, bonne, cles.publique));
    EXPECT_FALSE(verifier(donnees, signatureAlteree, cles.publique));
    EXPECT_FALSE(verifier(donnees, bonne, autre.publique));
    // A signature of 63 bytes or a key of 31 must give false, not an error.
    EXPECT_FALSE(verifier(donnees, bonne.substr(0, 63), cles.publique));
    EXPECT_FALSE(verifier(donnees, bonne, cles.publique.substr(0, 31)));
    EXPECT_FALSE(verifier(donnees, std::string(64, '\0'), cles.publique));
    EXPECT_FALSE(verifier(donnees, bonne, std::string(32, '\0')));
}
