#include "Socle/Versions.h"

#include <gtest/gtest.h>

TEST(Versions, ComparaisonNumerique)
{
    struct Cas {
        const char* a;
        const char* b;
        int attendu;
    };
    const Cas cas[] = {
        {"9.1", "19.0", -1},
        {"19.6.1", "20.0", -1},
        {"20.0", "9.0", 1},
        {"20.0", "20.0", 0},
        {"20", "20.0", -1},          // le début de l'autre est le plus petit
        {"20.0", "20.0.1", -1},
        {"0", "12.0", -1},
        {"", "0", -1},
        {"", "", 0},
        {"1.01", "1.1", 0},          // les zéros de tête ne comptent pas
        {"1.010", "1.9", 1},
        {"007", "7", 0},
        {"0", "00", 0},
        {"19.10", "19.9", 1},
        {"2.0b2", "2.0b10", -1},
        {"2.0a1", "2.0b1", -1},
        {"2.0", "2.0b", -1},
        {"v2", "v10", -1},
        {"A", "a", -1},              // octets, sans repli de casse
        {"1.0", "1-0", 1},           // '.' (0x2E) après '-' (0x2D)
        {"99999999999999999999999", "100000000000000000000000", -1},  // au-delà de 64 bits
        {"18446744073709551616", "18446744073709551615", 1},
        {"10.é", "10.e", 1},         // octets UTF-8 au-dessus de l'ASCII
        {"a", "1", 1},
        {"1.0a", "1.0b", -1},
        {"12345678901234567890", "12345678901234567891", -1},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Versions::comparer(c.a, c.b), c.attendu) << c.a << " / " << c.b;
        EXPECT_EQ(Versions::comparer(c.b, c.a), -c.attendu) << c.b << " / " << c.a;
    }
}
