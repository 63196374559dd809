/*
 * Checks the encryption of a session: key derivation, block encryption with padding, and the key
 * agreement that feeds them. The primitives are compared with published vectors, then with
 * malformed input that must be refused. For the agreement, both ends call preparer, exchange their
 * publique values through accepter, and then obtain the same key from cle. That key is finally
 * used to encrypt at one end and decrypt at the other.
 */
#include "Plateforme/linux/ChiffreSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ChiffreSession;

namespace {
// Reads two digits per byte. Testing i + 1 < size lets an empty string give an empty vector and
// ignores a lone last digit.
std::vector<std::uint8_t> hex(const std::string& texte)
{
    std::vector<std::uint8_t> octets;
    for (std::size_t i = 0; i + 1 < texte.size(); i += 2) octets.push_back(std::stoi(texte.substr(i, 2), nullptr, 16));
    return octets;
}

// Builds the string from pointer and length, so zero bytes in the data are kept.
std::string texte(const OctetsSecrets& octets) { return {reinterpret_cast<const char*>(octets.data()), octets.size()}; }

// Le premier du groupe 2 de la RFC 2409.
const std::string premierHex =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

// SP 800-38A, F.2.1 : clé et vecteur de l'exemple CBC-AES128.
const Cle cleNist = [] {
    Cle c{};
    const auto octets = hex("2b7e151628aed2a6abf7158809cf4f3c");
    // The key array has a fixed size, so the hex constant must not decode to more bytes than it
    // holds; here 32 digits give 16 bytes.
    std::copy(octets.begin(), octets.end(), c.begin());
    return c;
}();
const auto ivNist = hex("000102030405060708090a0b0c0d0e0f");
}  // namespace

TEST(ChiffreSession, HkdfSha256VecteursRfc5869)
{
    struct Cas {
        const char* nom;
        std::string ikm, sel, info, okm;
    };
    std::string ikmHex;
    for (int i = 0; i < 22; ++i) ikmHex += "0b";
    const Cas cas[] = {
        {"cas 1", ikmHex, "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        // Sans sel ni info : ce que fait la session.
        {"cas 3", ikmHex, "", "",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto attendu = hex(c.okm);
        // The size of the output buffer is what asks for a length: 84 hex digits give 42 bytes,
        // more than one 32-byte SHA-256 block, so the expansion step runs twice.
        std::vector<std::uint8_t> sortie(attendu.size());
        ASSERT_TRUE(hkdfSha256(hex(c.ikm), hex(c.sel), hex(c.info), sortie));
        EXPECT_EQ(sortie, attendu);
    }
    // HKDF numbers its blocks with one byte, so it can give at most 255 * 32 = 8160 bytes; 8161
    // must be refused.
    std::vector<std::uint8_t> tropLong(255 * 32 + 1);
    EXPECT_FALSE(hkdfSha256(hex(ikmHex), {}, {}, tropLong));
}

TEST(ChiffreSession, DechiffreLeVecteurNistEtRetireLeBourrage)
{
    // Un bloc plein reçoit un bloc entier de bourrage (le second).
    const auto clair = dechiffrer(
        cleNist, ivNist, hex("7649abac8119b246cee98e9b12e9197d8964e0b149c10b7b682e6e39aaeb731c"));
    ASSERT_TRUE(clair);
    EXPECT_EQ(std::vector<std::uint8_t>(clair->data(), clair->data() + clair->size()),
              hex("6bc1bee22e409f96e93d7e117393172a"));
    // Three bytes of text leave 13 to fill, so the padding is thirteen bytes of value 13, and
    // removing them gives back "abc".
    const auto court = dechiffrer(cleNist, ivNist, hex("f327e7290b9b923d29d949db2c9f75cc"));
    ASSERT_TRUE(court);
    EXPECT_EQ(texte(*court), "abc");
}

TEST(ChiffreSession, RefuseUnBourrageOuUneFormeFausse)
{
    struct Cas {
        const char* nom;
        std::vector<std::uint8_t> iv, chiffre;
    };
    // The last byte gives the padding length, which must lie in 1..16, and that many final bytes
    // must all hold the same value. The final three cases fail on shape alone: there must be at
    // least one block, whole blocks only, and a 16-byte vector.
    const Cas cas[] = {
        {"dernier octet nul", ivNist, hex("eb593b41c96ffe158076a92d64c0c365")},
        {"bourrage de 17", ivNist, hex("cf7827403708b0b521a0a8b5b1dc2ba7")},
        {"03 02 : octets qui ne valent pas la longueur", ivNist, hex("1d32e73ed751219edca9e4ec134fdaca")},
        {"02 03 03", ivNist, hex("10ce48b8c8bfcdebc724d85ef3a8732b")},
        {"vide", ivNist, {}},
        {"pas un multiple de 16", ivNist, hex("f327e7290b9b923d29d949db2c9f75")},
        {"vecteur de 8 octets", hex("0001020304050607"), hex("f327e7290b9b923d29d949db2c9f75cc")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_FALSE(dechiffrer(cleNist, c.iv, c.chiffre));
    }
}

TEST(ChiffreSession, ChiffrerPuisDechiffrerRendLeTexteATouteLongueur)
{
    // The lengths sit on both sides of the block boundary, where padding changes the size.
    for (std::size_t longueur : {0u, 1u, 15u, 16u, 17u, 64u}) {
        SCOPED_TRACE(longueur);
        const std::string valeur(longueur, 'x');
        std::vector<std::uint8_t> iv;
        std::vector<std::uint8_t> chiffre;
        ASSERT_TRUE(chiffrer(cleNist, {reinterpret_cast<const std::uint8_t*>(valeur.data()), valeur.size()}, iv,
                             chiffre));
        EXPECT_EQ(iv.size(), tailleBloc);
        // Padding adds at least one byte: 15 gives (0 + 1) * 16 = 16, whereas 16 gives (1 + 1) *
        // 16 = 32, and the empty text still takes one block.
        EXPECT_EQ(chiffre.size(), (longueur / tailleBloc + 1) * tailleBloc);
        const auto clair = dechiffrer(cleNist, iv, chiffre);
        ASSERT_TRUE(clair);
        EXPECT_EQ(texte(*clair), valeur);
    }
}

TEST(ChiffreSession, BornesDeLaClePubliqueDuService)
{
    // Adds a small delta to the big-endian prime, starting from the last byte. For +1, the eight
    // final FF bytes turn to 00 while the carry moves left, and the next byte goes from 81 to 82.
    // For -2, the last byte becomes FD and the loop stops at once.
    auto premierPlus = [](int delta) {
        auto p = hex(premierHex);
        int retenue = delta;
        for (auto it = p.rbegin(); it != p.rend() && retenue != 0; ++it) {
            const int v = *it + retenue;
            *it = static_cast<std::uint8_t>((v % 256 + 256) % 256);
            retenue = v < 0 ? -1 : v / 256;
        }
        if (retenue > 0) p.insert(p.begin(), static_cast<std::uint8_t>(retenue));
        return p;
    };
    struct Cas {
        const char* nom;
        std::vector<std::uint8_t> y;
        bool valide;
    };
    // The valid range is 2 to p - 2, compared as numbers, so leading zeros change nothing. The
    // values 0, 1 and p - 1 are excluded because raising them to a secret power gives a result
    // anyone can predict.
    const Cas cas[] = {
        {"vide", {}, false},
        {"0", {0}, false},
        {"1", {1}, false},
        {"1 avec des zéros de tête", {0, 0, 1}, false},
        {"2", {2}, true},
        {"2 avec des zéros de tête", {0, 0, 2}, true},
        {"p - 2", premierPlus(-2), true},
        {"p - 1", premierPlus(-1), false},
        {"p", premierPlus(0), false},
        {"p + 1", premierPlus(1), false},
        {"129 octets", std::vector<std::uint8_t>(129, 0xff), false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(publiqueValide(c.y), c.valide);
    }
}

TEST(ChiffreSession, LesDeuxBoutsObtiennentLaMemeCle)
{
    CleSession a;
    CleSession b;
    ASSERT_TRUE(a.preparer());
    ASSERT_TRUE(b.preparer());
    EXPECT_TRUE(publiqueValide(a.publique()));
    EXPECT_LE(a.publique().size(), taillePremier);
    // Each end draws its own pair, so two sessions must not share a public value.
    EXPECT_NE(a.publique(), b.publique());
    EXPECT_EQ(a.cle(), nullptr);  // pas avant la clé de l'autre bout
    // Each end takes the public value of the other; both preparer calls must come first.
    ASSERT_TRUE(a.accepter(b.publique()));
    ASSERT_TRUE(b.accepter(a.publique()));
    const Cle* ka = a.cle();
    const Cle* kb = b.cle();
    ASSERT_TRUE(ka && kb);
    EXPECT_EQ(*ka, *kb);
    EXPECT_NE(*ka, Cle{});
    // Compares addresses, not contents: a second call returns the same stored key.
    EXPECT_EQ(a.cle(), ka);  // calculée une fois

    // Ce que l'un chiffre, l'autre le lit.
    const std::string valeur = "jeton";
    std::vector<std::uint8_t> iv;
    std::vector<std::uint8_t> chiffre;
    ASSERT_TRUE(chiffrer(*ka, {reinterpret_cast<const std::uint8_t*>(valeur.data()), valeur.size()}, iv, chiffre));
    const auto clair = dechiffrer(*kb, iv, chiffre);
    ASSERT_TRUE(clair);
    EXPECT_EQ(texte(*clair), valeur);
}

TEST(ChiffreSession, RefuseUneClePubliqueHorsBornes)
{
    CleSession a;
    ASSERT_TRUE(a.preparer());
    EXPECT_FALSE(a.accepter(std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(a.accepter(hex(premierHex)));
    // A refused value must leave the session without a key, as if accepter had not been called.
    EXPECT_EQ(a.cle(), nullptr);
    CleSession sansPaire;
    // 2 is within the bounds, so the refusal here comes from the missing preparer call.
    EXPECT_FALSE(sansPaire.accepter(std::vector<std::uint8_t>{2}));
}
