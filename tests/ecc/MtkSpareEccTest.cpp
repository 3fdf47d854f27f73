// The MediaTek spare codes and the training layout's chunk code against the known vectors and against position
// parities counted bit by bit; the spare sum on 8- and 16-bit spare sizes.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "BitSums.h"
#include "ecc/MtkSpareEcc.h"
#include "ecc/TqdChunkEcc.h"

namespace {

using bitsums::Bytes;
using bitsums::Filled;

// Podd / Peven of a block, bit k of each = the parity of the bits whose
// position 8 i + j has bit k set / clear.
struct Positions {
    uint32_t odd = 0, even = 0;
    unsigned overall = 0;
};
// The block must be 2^bits bits long for the positions to fit the mask: 12 for 512 bytes, 11 for
// 256 and 6 for 8.
Positions CountPositions(const Bytes& d, unsigned bits) {
    Positions p;
    for (size_t i = 0; i < d.size(); ++i) {
        for (unsigned j = 0; j < 8; ++j) {
            if (!bitsums::Bit(d.data(), i, j)) continue;
            const uint32_t pos = static_cast<uint32_t>(8 * i + j);
            // XOR of the positions themselves yields all the parities at once, since bit k of the
            // result flips once for each set bit whose position has bit k. A lone bit at byte 1
            // bit 0 has position 8, so with 12 bits odd is 0x008 and even is 0xFF7.
            p.odd ^= pos & ((1u << bits) - 1);
            p.even ^= ~pos & ((1u << bits) - 1);
            p.overall ^= 1;
        }
    }
    return p;
}

Bytes Ecc512(const Bytes& d) {
    Bytes out(4, 0xFF);
    // GetECCVal takes the data first, while the two make_ecc functions below take the output
    // first.
    GetECCVal(d.data(), out.data());
    return out;
}
Bytes Ecc256(const Bytes& d) {
    Bytes out(3, 0xFF);
    make_ecc_256_ECC2(out.data(), d.data());
    return out;
}
Bytes Ecc8(const Bytes& d) {
    Bytes out(2, 0xFF);
    make_ecc_8_ECC2(out.data(), d.data());
    return out;
}

Bytes Reference512(const Bytes& d) {
    const Positions p = CountPositions(d, 12);
    return {static_cast<uint8_t>(p.even), static_cast<uint8_t>(p.even >> 8), static_cast<uint8_t>(p.odd),
            static_cast<uint8_t>(p.odd >> 8)};
}
// Both parities are stored inverted. Byte 0 holds even bits 4 to 10, byte 1 holds odd bits 8 to 10
// below even bits 0 to 3 with bit 3 left zero, and byte 2 holds the low odd bits. With no parity
// set this gives 7F F7 FF.
Bytes Reference256(const Bytes& d) {
    const Positions p = CountPositions(d, 11);
    const uint32_t odd = ~p.odd, even = ~p.even;
    return {static_cast<uint8_t>(even >> 4 & 0x7F), static_cast<uint8_t>((odd >> 8 & 7) | (even & 0xF) << 4),
            static_cast<uint8_t>(odd)};
}
Bytes Reference8(const Bytes& d) {
    const Positions p = CountPositions(d, 6);
    // Bit 6 of the first byte is set when the block has an even number of ones, while bit 6 of the
    // second is constantly set. A single 1 at position 0 gives even 0x3F and overall 1, hence 0x00
    // and 0x7F.
    return {static_cast<uint8_t>((~p.even & 0x3F) | (p.overall ? 0 : 0x40)), static_cast<uint8_t>((~p.odd & 0x3F) | 0x40)};
}

struct Code {
    const char* name;
    size_t bytes;
    std::function<Bytes(const Bytes&)> encode, reference;
};
Bytes Tqd(const Bytes& d) {
    // The two 16-bit results are laid out low byte first, the odd parities from calculate_ecc1
    // before the even ones from calculate_ecc2, to match the order in ReferenceTqd.
    const uint16_t a = calculate_ecc1(d.data()), b = calculate_ecc2(d.data());
    return {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8)};
}
Bytes ReferenceTqd(const Bytes& d) {
    const Positions p = CountPositions(d, 11);
    return {static_cast<uint8_t>(p.odd), static_cast<uint8_t>(p.odd >> 8), static_cast<uint8_t>(p.even),
            static_cast<uint8_t>(p.even >> 8)};
}

const Code kCodes[] = {
    {"GetECCVal", 512, Ecc512, Reference512},
    {"make_ecc_256_ECC2", 256, Ecc256, Reference256},
    {"make_ecc_8_ECC2", 8, Ecc8, Reference8},
    {"calculate_ecc1/2", 256, Tqd, ReferenceTqd},
};

TEST(MtkSpareEccTest, KnownVectors) {
    const struct {
        const char* name;
        std::function<Bytes(const Bytes&)> encode;
        Bytes data, expected;
    } cases[] = {
        {"512 zeros", Ecc512, Filled(512, 0x00), {0x00, 0x00, 0x00, 0x00}},
        {"512 erased", Ecc512, Filled(512, 0xFF), {0x00, 0x00, 0x00, 0x00}},
        {"512 byte 0 = 1", Ecc512, Filled(512, 0x00, {{0, 0x01}}), {0xFF, 0x0F, 0x00, 0x00}},
        {"512 byte 1 = 1", Ecc512, Filled(512, 0x00, {{1, 0x01}}), {0xF7, 0x0F, 0x08, 0x00}},
        {"256 zeros", Ecc256, Filled(256, 0x00), {0x7F, 0xF7, 0xFF}},
        {"256 erased", Ecc256, Filled(256, 0xFF), {0x7F, 0xF7, 0xFF}},
        {"256 byte 0 = 1", Ecc256, Filled(256, 0x00, {{0, 0x01}}), {0x00, 0x07, 0xFF}},
        {"8 zeros", Ecc8, Filled(8, 0x00), {0x7F, 0x7F}},
        {"8 byte 0 = 1", Ecc8, Filled(8, 0x00, {{0, 0x01}}), {0x00, 0x7F}},
        {"chunk zeros", Tqd, Filled(256, 0x00), {0x00, 0x00, 0x00, 0x00}},
        {"chunk byte 255 bit 7", Tqd, Filled(256, 0x00, {{255, 0x80}}), {0xFF, 0x07, 0x00, 0x00}},
        {"chunk byte 0 bit 0", Tqd, Filled(256, 0x00, {{0, 0x01}}), {0x00, 0x00, 0xFF, 0x07}},
    };
    // For the chunk code, byte 255 bit 7 is position 2047 = 0x7FF, so every odd parity is set and
    // every even one is clear. Byte 0 bit 0 is position 0 and gives the opposite.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encode(c.data), c.expected);
    }
}

TEST(MtkSpareEccTest, MatchesPositionParitiesCountedBitByBit) {
    for (const Code& code : kCodes) {
        SCOPED_TRACE(code.name);
        // A failed ASSERT returns from this lambda only, not from the test body.
        auto check = [&](const Bytes& d) { ASSERT_EQ(code.encode(d), code.reference(d)); };
        bitsums::ForSingleBits(code.bytes, check);
        bitsums::ForRandom(code.bytes, 300, check);
    }
}

TEST(MtkSpareEccTest, OutputDoesNotDependOnThePreset) {
    std::mt19937 rng(12);
    // One 512-byte block serves all three codes; the 256-byte and 8-byte ones are compared on its
    // leading bytes.
    const Bytes d = bitsums::Random(rng, 512);
    Bytes a(4, 0x00), b(4, 0xFF);
    GetECCVal(d.data(), a.data());
    GetECCVal(d.data(), b.data());
    EXPECT_EQ(a, b);
    Bytes c(3, 0x00), e(3, 0xFF);
    make_ecc_256_ECC2(c.data(), d.data());
    make_ecc_256_ECC2(e.data(), d.data());
    EXPECT_EQ(c, e);
    Bytes f(2, 0x00), g(2, 0xFF);
    make_ecc_8_ECC2(f.data(), d.data());
    make_ecc_8_ECC2(g.data(), d.data());
    EXPECT_EQ(f, g);
}

TEST(MtkSpareEccTest, SpareSumCoversAllHalfwordsButTheLast) {
    for (uint32_t spare : {16u, 64u}) {
        SCOPED_TRACE(spare);
        // The last halfword starts as 0xFFFF too, so a sum that wrongly took it in would come out
        // one lower.
        Bytes s(spare, 0xFF);
        s[0] = 0x34;
        s[1] = 0x12;
        ecc::StoreMtkSpareSum(s.data(), spare);
        // One halfword is 0x1234, the last is the sum itself, and the rest are 0xFFFF, each worth
        // -1 modulo 2^16. A spare of 16 bytes has 6 of them and gives 0x122E, one of 64 bytes has
        // 30 and gives 0x1216.
        const uint32_t expected = (0x1234u + (spare / 2 - 2) * 0xFFFFu) & 0xFFFF;
        EXPECT_EQ(s[spare - 2], expected & 0xFF);
        EXPECT_EQ(s[spare - 1], expected >> 8);
    }
}

}  // namespace
