// The Hamming codes over 512-byte sectors: the 3-byte code (EccGen3 family),
// the 24-bit row-parity code and the controller pair, each against its known
// vectors, against its defining parities counted bit by bit, and for
// linearity.
#include <gtest/gtest.h>

#include <algorithm>

#include "BitSums.h"
#include "ecc/ControllerHamming.h"
#include "ecc/Hamming512.h"
#include "ecc/RowParityHamming24.h"
#include "base/ByteOrder.h"

namespace {

using bitsums::Bytes;
using bitsums::BitsMsbFirst;
using bitsums::Filled;
using bitsums::kCp;
using bitsums::Sums;

constexpr size_t kSector = 512;

// --- 3-byte code: EccGen3, EccGen_S, make_ecc_512 ---

enum class Gen { kEccGen3, kEccGen3Complement, kEccGenS, kMakeEcc512 };

Bytes Encode(Gen g, const Bytes& d) {
    Bytes out(3);
    switch (g) {
        case Gen::kEccGen3:
            EccGen3(d.data(), false);
            return Bytes(ecc_gen, ecc_gen + 3);
        case Gen::kEccGen3Complement:
            EccGen3(d.data(), true);
            return Bytes(ecc_gen, ecc_gen + 3);
        case Gen::kEccGenS:
            EccGen_S(d.data(), out.data());
            return out;
        case Gen::kMakeEcc512:
            make_ecc_512(d.data());
            return Bytes(ecc_gen, ecc_gen + 3);
    }
    return out;
}

// Byte 0: LP3 LP3' LP2 LP2' LP1 LP1' LP0 LP0'; byte 1: LP7 .. LP4'; byte 2:
// CP5 .. CP0 LP8 LP8' (bit 7 first), from sums with byte i at index i ^ swap.
Bytes ReferenceHamming3(const Bytes& d, size_t index_xor, bool invert) {
    const Sums s = bitsums::ByteSums(d.data(), kSector, [=](size_t i) { return i ^ index_xor; });
    auto lp = [&](unsigned k) { return s.Line(k, 1); };
    auto lpc = [&](unsigned k) { return s.Line(k, 0); };
    auto cp = [&](unsigned j) { return s.Column(kCp[j]); };
    Bytes out = {
        static_cast<uint8_t>(BitsMsbFirst({lp(3), lpc(3), lp(2), lpc(2), lp(1), lpc(1), lp(0), lpc(0)})),
        static_cast<uint8_t>(BitsMsbFirst({lp(7), lpc(7), lp(6), lpc(6), lp(5), lpc(5), lp(4), lpc(4)})),
        static_cast<uint8_t>(BitsMsbFirst({cp(5), cp(4), cp(3), cp(2), cp(1), cp(0), lp(8), lpc(8)})),
    };
    for (auto& b : out) {
        b = static_cast<uint8_t>(invert ? ~b : b);
    }
    return out;
}

struct Hamming3Case {
    const char* name;
    Bytes sector;
    Gen gen;
    Bytes expected;
};

TEST(Hamming3ByteTest, KnownVectors) {
    const Hamming3Case cases[] = {
        {"zeros", Filled(kSector, 0x00), Gen::kEccGen3, {0x00, 0x00, 0x00}},
        {"zeros complemented", Filled(kSector, 0x00), Gen::kEccGen3Complement, {0xFF, 0xFF, 0xFF}},
        {"erased", Filled(kSector, 0xFF), Gen::kEccGen3, {0x00, 0x00, 0x00}},
        {"erased complemented", Filled(kSector, 0xFF), Gen::kEccGen3Complement, {0xFF, 0xFF, 0xFF}},
        {"byte 0 bit 0", Filled(kSector, 0x00, {{0, 0x01}}), Gen::kEccGen3, {0x55, 0x55, 0x55}},
        {"byte 0 bit 0, word order", Filled(kSector, 0x00, {{0, 0x01}}), Gen::kMakeEcc512, {0x5A, 0x55, 0x55}},
        {"byte 0 bit 0, always inverted", Filled(kSector, 0x00, {{0, 0x01}}), Gen::kEccGenS, {0xAA, 0xAA, 0xAA}},
        {"byte 1 bit 0", Filled(kSector, 0x00, {{1, 0x01}}), Gen::kEccGen3, {0x56, 0x55, 0x55}},
        {"byte 0 bit 7", Filled(kSector, 0x00, {{0, 0x80}}), Gen::kEccGen3, {0x55, 0x55, 0xA9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.gen, c.sector), c.expected);
    }
}

void ExpectHamming3MatchesReference(const Bytes& d) {
    ASSERT_EQ(Encode(Gen::kEccGen3, d), ReferenceHamming3(d, 0, false));
    ASSERT_EQ(Encode(Gen::kEccGen3Complement, d), ReferenceHamming3(d, 0, true));
    ASSERT_EQ(Encode(Gen::kEccGenS, d), ReferenceHamming3(d, 0, true));
    ASSERT_EQ(Encode(Gen::kMakeEcc512, d), ReferenceHamming3(d, 3, false));
}

TEST(Hamming3ByteTest, MatchesBitwiseParitiesForEverySingleBit) {
    bitsums::ForSingleBits(kSector, ExpectHamming3MatchesReference);
}

TEST(Hamming3ByteTest, MatchesBitwiseParitiesForRandomSectors) {
    bitsums::ForRandom(kSector, 600, ExpectHamming3MatchesReference);
}

TEST(Hamming3ByteTest, IsLinear) {
    for (Gen g : {Gen::kEccGen3, Gen::kEccGen3Complement, Gen::kEccGenS, Gen::kMakeEcc512}) {
        bitsums::ExpectLinear(kSector, 200, [g](const Bytes& d) { return Encode(g, d); });
    }
}

TEST(Hamming3ByteTest, EccGenSWritesOnlyThreeBytes) {
    Bytes out(6, 0x5A);
    EccGen_S(Filled(kSector, 0x00).data(), out.data());
    EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF, 0x5A, 0x5A, 0x5A}));
}

// --- 24-bit code by row parities: ComputeECC_V1 ---

Bytes RowParity(const Bytes& buf, uint32_t offset) {
    Bytes out(4);
    ComputeECC_V1(buf.data(), out.data(), offset);
    return out;
}

// E: bits 0..2 = CP0, CP2, CP4, bit 3 + k = line parity with index bit k
// clear; O: CP1, CP3, CP5 and index bit k set. Stored inverted: O >> 8, O, E >> 8, E.
Bytes ReferenceRowParity(const Bytes& d) {
    const Sums s = bitsums::ByteSums(d.data(), kSector);
    uint32_t even = s.Column(0x55) | s.Column(0x33) << 1 | s.Column(0x0F) << 2;
    uint32_t odd = s.Column(0xAA) | s.Column(0xCC) << 1 | s.Column(0xF0) << 2;
    for (unsigned k = 0; k < 9; ++k) {
        even |= s.Line(k, 0) << (3 + k);
        odd |= s.Line(k, 1) << (3 + k);
    }
    return {static_cast<uint8_t>(~(odd >> 8)), static_cast<uint8_t>(~odd), static_cast<uint8_t>(~(even >> 8)),
            static_cast<uint8_t>(~even)};
}

TEST(RowParityHamming24Test, KnownVectors) {
    const struct {
        const char* name;
        Bytes sector;
        Bytes expected;
    } cases[] = {
        {"zeros", Filled(kSector, 0x00), {0xFF, 0xFF, 0xFF, 0xFF}},
        {"erased", Filled(kSector, 0xFF), {0xFF, 0xFF, 0xFF, 0xFF}},
        {"byte 0 bit 0", Filled(kSector, 0x00, {{0, 0x01}}), {0xFF, 0xFF, 0xF0, 0x00}},
        {"byte 511 bit 7", Filled(kSector, 0x00, {{511, 0x80}}), {0xF0, 0x00, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowParity(c.sector, 0), c.expected);
    }
}

TEST(RowParityHamming24Test, MatchesBitwiseParities) {
    auto check = [](const Bytes& d) { ASSERT_EQ(RowParity(d, 0), ReferenceRowParity(d)); };
    bitsums::ForSingleBits(kSector, check);
    bitsums::ForRandom(kSector, 600, check);
}

TEST(RowParityHamming24Test, IsLinear) {
    bitsums::ExpectLinear(kSector, 200, [](const Bytes& d) { return RowParity(d, 0); });
}

TEST(RowParityHamming24Test, SecondSectorOfAPageUsesOnlyItsOwnBytes) {
    std::mt19937 rng(528);
    Bytes page = bitsums::Random(rng, 1040);  // two 528-byte sectors less the last spare bytes
    const Bytes second(page.begin() + 528, page.end());
    Bytes out(6, 0x5A);
    ComputeECC_V1(page.data(), out.data(), 528);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), ReferenceRowParity(second));
    EXPECT_EQ(out[4], 0x5A);
    EXPECT_EQ(out[5], 0x5A);
    for (size_t i = 0; i < 528; ++i) {
        page[i] = static_cast<uint8_t>(~page[i]);
    }
    EXPECT_EQ(RowParity(page, 528), ReferenceRowParity(second));
}

// --- Controller pair: make_ecc_512byte, make_ecc_3byte, make_ecc_256word ---

Bytes Le24(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)}; }

// Bits 2(k-1), 2(k-1)+1: line parities with index bit k clear, set (k = 1..8);
// 16..21: CP0..CP5; 22, 23: index bit 0 clear, set. Every parity inverted.
uint32_t ReferenceController512(const Bytes& d) {
    const Sums s = bitsums::ByteSums(d.data(), kSector);
    uint32_t v = 0;
    for (unsigned k = 1; k <= 8; ++k) {
        v |= s.Line(k, 0) << (2 * (k - 1)) | s.Line(k, 1) << (2 * (k - 1) + 1);
    }
    for (unsigned j = 0; j < 6; ++j) {
        v |= s.Column(kCp[j]) << (16 + j);
    }
    v |= s.Line(0, 0) << 22 | s.Line(0, 1) << 23;
    return ~v & 0xFFFFFF;
}

// Bits 0, 1: bytes 0 and 1 / byte 2; 2..7: CP0..CP5; 8, 9: bytes 0 and 2 /
// byte 1. Every parity inverted.
uint32_t ReferenceController3(const Bytes& d) {
    const Sums s = bitsums::ByteSums(d.data(), 3);
    uint32_t v = s.Line(1, 0) | s.Line(1, 1) << 1 | s.Line(0, 0) << 8 | s.Line(0, 1) << 9;
    for (unsigned j = 0; j < 6; ++j) {
        v |= s.Column(kCp[j]) << (2 + j);
    }
    return ~v & 0x3FF;
}

// The sector as 256 little-endian words: bits 2k, 2k + 1 over the words with
// word index bit k clear, set; 16..23 over the word bits under 0x5555, 0xAAAA,
// 0x3333, 0xCCCC, 0x0F0F, 0xF0F0, 0x00FF, 0xFF00. Every parity inverted.
uint32_t ReferenceWord256(const Bytes& d) {
    const Sums s = bitsums::SumsOver(
        256, 16, [&](size_t m, unsigned p) { return ((LoadLE16(&d[2 * m]) >> p) & 1u) != 0; },
        [](size_t m) { return m; });
    uint32_t v = 0;
    for (unsigned k = 0; k < 8; ++k) {
        v |= s.Line(k, 0) << (2 * k) | s.Line(k, 1) << (2 * k + 1);
    }
    const uint32_t masks[8] = {0x5555, 0xAAAA, 0x3333, 0xCCCC, 0x0F0F, 0xF0F0, 0x00FF, 0xFF00};
    for (unsigned j = 0; j < 8; ++j) {
        v |= s.Column(masks[j]) << (16 + j);
    }
    return ~v & 0xFFFFFF;
}

TEST(ControllerHammingTest, KnownVectors) {
    const struct {
        const char* name;
        Bytes data;
        uint32_t (*code)(const uint8_t*);
        uint32_t expected;
    } cases[] = {
        {"512 erased", Filled(kSector, 0xFF), make_ecc_512byte, 0xFFFFFF},
        {"512 zeros", Filled(kSector, 0x00), make_ecc_512byte, 0xFFFFFF},
        {"512 byte 0 bit 0", Filled(kSector, 0x00, {{0, 0x01}}), make_ecc_512byte, 0xAAAAAA},
        {"512 byte 511 bit 7", Filled(kSector, 0x00, {{511, 0x80}}), make_ecc_512byte, 0x555555},
        {"3 zeros", Filled(3, 0x00), make_ecc_3byte, 0x3FF},
        {"3 erased", Filled(3, 0xFF), make_ecc_3byte, 0x3FF},
        {"Bbt", Bytes{'B', 'b', 't'}, make_ecc_3byte, 0x1AA},
        {"abc", Bytes{'a', 'b', 'c'}, make_ecc_3byte, 0x0C3},
        {"256 words zeros", Filled(kSector, 0x00), make_ecc_256word, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code(c.data.data()), c.expected);
    }
    // Stored low byte first: three zero spare bytes read FF 03, a zero sector FF FF FF.
    EXPECT_EQ(make_ecc_3byte(Filled(3, 0x00).data()) & 0xFF, 0xFFu);
    EXPECT_EQ(make_ecc_3byte(Filled(3, 0x00).data()) >> 8, 0x03u);
}

TEST(ControllerHammingTest, MatchesBitwiseParities) {
    auto check = [](const Bytes& d) {
        ASSERT_EQ(make_ecc_512byte(d.data()), ReferenceController512(d));
        ASSERT_EQ(make_ecc_256word(d.data()), ReferenceWord256(d));
    };
    bitsums::ForSingleBits(kSector, check);
    bitsums::ForRandom(kSector, 600, check);
    auto check3 = [](const Bytes& d) { ASSERT_EQ(make_ecc_3byte(d.data()), ReferenceController3(d)); };
    bitsums::ForSingleBits(3, check3);
    bitsums::ForRandom(3, 600, check3);
}

TEST(ControllerHammingTest, IsLinear) {
    bitsums::ExpectLinear(kSector, 200, [](const Bytes& d) { return Le24(make_ecc_512byte(d.data())); });
    bitsums::ExpectLinear(kSector, 200, [](const Bytes& d) { return Le24(make_ecc_256word(d.data())); });
    bitsums::ExpectLinear(3, 200, [](const Bytes& d) { return Le24(make_ecc_3byte(d.data())); });
}

TEST(ControllerHammingTest, ParityCodeGivesBitsAndTheirParity) {
    const struct {
        uint8_t c;
        int bits[9];
    } cases[] = {
        {0x00, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x01, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0x80, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {0xB1, {1, 0, 0, 0, 1, 1, 0, 1, 0}},
        {0xFF, {1, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        int bits[9] = {};
        parity_code(c.c, bits);
        EXPECT_TRUE(std::equal(bits, bits + 9, c.bits)) << int{c.c};
    }
}

}  // namespace
