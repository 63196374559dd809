/*
 * Checks that versions are ordered by the numeric value of their parts, not as text, and that
 * swapping the arguments reverses the sign.
 */
#include "MiseAJour/moteur/Versions.h"

#include <gtest/gtest.h>

TEST(Versions, ComparaisonNumerique)
{
    struct Cas {
        const char* a;
        const char* b;
        int attendu;
    };
    // 1.01 equals 1.1 because leading zeros don't count. The 23-digit number exceeds 64 bits, so a
    // conversion to a built-in integer wouldn't do.
    const Cas cas[] = {
        {"1", "1", 0},          {"1", "2", -1},          {"2", "10", -1},
        {"9.1", "19.0", -1},    {"1.10", "1.9", 1},      {"1.0", "1.0.1", -1},
        {"007", "7", 0},        {"1.01", "1.1", 0},      {"", "", 0},
        {"", "0", -1},          {"1.0a", "1.0b", -1},    {"1.0", "1.0a", -1},
        {"12345678901234567890", "12345678901234567891", -1},
        {"99999999999999999999999", "100000000000000000000000", -1},
        {"2.0", "10.0", -1},    {"a", "1", 1},           {"1.0.0", "1.0.0", 0},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(comparerVersions(c.a, c.b), c.attendu) << c.a << " / " << c.b;
        EXPECT_EQ(comparerVersions(c.b, c.a), -c.attendu) << c.b << " / " << c.a;
    }
}
