// The BCH code over GF(2^13) with t = 4 and an overall parity: its generator
// from the field's minimal polynomials, the sector vectors it is known by,
// and a bit-serial division of random messages.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "BchReference.h"
#include "ecc/BchGf201B.h"
#include "ecc/BchM13T4Even.h"

namespace {

using bchref::Poly;
using Bytes = std::vector<uint8_t>;

// (x + 1) times the t = 4 generator of GF(2^13) with 0x201B.
Poly EvenGenerator() {
    const Poly g4 = bchref::Generator(13, 0x201B, 4);
    Poly g(g4.size() + 1, 0);
    for (size_t i = 0; i < g4.size(); ++i) {
        g[i] ^= g4[i];
        g[i + 1] ^= g4[i];
    }
    return g;
}

Bytes Parity(const Bytes& data) {
    Bytes out(ecc::kBchM13T4EvenParityBytes, 0xAA);
    ecc::BchM13T4EvenParity(data.data(), static_cast<uint32_t>(data.size()), out.data());
    return out;
}

TEST(BchM13T4Even, GeneratorIsXPlusOneTimesTheFourErrorGenerator) {
    const Poly g = EvenGenerator();
    ASSERT_EQ(g.size(), 54u);
    EXPECT_EQ(bchref::Mask(g), 0x3CF650C4FC8BFDull);
    EXPECT_EQ(bchref::Mask(g), ecc::kBch201BT4EvenGenerator);
}

TEST(BchM13T4Even, KnownSectorVectors) {
    EXPECT_EQ(Parity(Bytes(512, 0x00)), Bytes(7, 0x00));
    EXPECT_EQ(Parity(Bytes(512, 0xFF)), (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
}

TEST(BchM13T4Even, AgreesWithBitSerialDivision) {
    const Poly g = EvenGenerator();
    std::mt19937 rng(20);
    for (size_t length : {512u, 1u, 15u, 16u, 17u, 44u, 511u}) {
        for (int round = 0; round < 4; ++round) {
            const Bytes data = bchref::RandomBytes(rng, length);
            std::vector<uint8_t> bits;
            for (uint8_t b : data) bchref::AppendMsbFirst(bits, b);
            const Poly r = bchref::Remainder(bits, g);
            Bytes expected(7, 0);
            for (unsigned k = 0; k < 53; ++k)  // x^52 first
                expected[k / 8] |= static_cast<uint8_t>(r[52 - k] << (7 - k % 8));
            EXPECT_EQ(Parity(data), expected) << length;
        }
    }
}

}  // namespace
