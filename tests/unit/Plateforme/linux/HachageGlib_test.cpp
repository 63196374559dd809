/*
 * Checks the SHA-256 digest in lowercase hex against known vectors, and the system random source
 * for success, variation and complete filling of large buffers.
 */
#include "Plateforme/linux/HachageGlib.h"
#include "Plateforme/linux/HasardSysteme.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

TEST(Hachage, VecteursConnus)
{
    struct Cas {
        std::string octets;
        const char* condense;
    };
    // The 56-byte message does not fit in one 64-byte block once its padding marker and 8-byte
    // length are added, so it needs a second. The last case passes an explicit length, since a
    // plain literal would stop at the zero byte and repeat the empty case.
    const Cas cas[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string("\0", 1), "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
    };
    HachageGlib hachage;
    for (const auto& c : cas) EXPECT_EQ(hachage.sha256Hex(c.octets), c.condense);
}

TEST(Hasard, RemplitEtVarie)
{
    HasardSysteme hasard;
    std::array<unsigned char, 32> a{}, b{};
    ASSERT_TRUE(hasard.remplir(a.data(), a.size()));
    ASSERT_TRUE(hasard.remplir(b.data(), b.size()));
    EXPECT_NE(a, b);
    EXPECT_TRUE(hasard.remplir(nullptr, 0));
    std::array<unsigned char, 4096> grand{};  // au-delà de ce que getrandom rend d'un coup
    ASSERT_TRUE(hasard.remplir(grand.data(), grand.size()));
    // A fill that stopped before the middle would leave this half at zero.
    EXPECT_NE(std::string(grand.begin() + 2048, grand.end()), std::string(2048, '\0'));
}
