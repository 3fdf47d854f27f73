// SmartMedia ECC over 256 bytes: known vectors, the packing step alone, the
// defining parities counted bit by bit, linearity.
#include <gtest/gtest.h>

#include "BitSums.h"
#include "ecc/SmartMediaEcc.h"

namespace {

using bitsums::Bytes;
using bitsums::BitsMsbFirst;
using bitsums::Filled;
using bitsums::kCp;

constexpr size_t kBlock = 256;

// SmartMediaEcc21 hands back its code through three separate pointers; gathering them in the order
// ecc1, ecc2, ecc3 lets the tests compare one value.
Bytes SmartMedia(const Bytes& d) {
    Bytes out(3);
    SmartMediaEcc21(d.data(), &out[0], &out[1], &out[2]);
    return out;
}

// ecc1 = NOT (odd 7, even 7, ..., odd 4, even 4), ecc2 the same for bits 3..0,
// where odd / even k is the line parity with index bit k set / clear;
// ecc3 = NOT CP5 .. NOT CP0, 1, 1.
Bytes ReferenceSmartMedia(const Bytes& d) {
    const bitsums::Sums s = bitsums::ByteSums(d.data(), kBlock);
    auto o = [&](unsigned k) { return s.Line(k, 1); };
    auto e = [&](unsigned k) { return s.Line(k, 0); };
    // The column bits are complemented here one by one, because the two constant 1 bits share
    // their byte and must not be inverted with them.
    auto ncp = [&](unsigned j) { return 1u - s.Column(kCp[j]); };
    return {static_cast<uint8_t>(~BitsMsbFirst({o(7), e(7), o(6), e(6), o(5), e(5), o(4), e(4)})),
            static_cast<uint8_t>(~BitsMsbFirst({o(3), e(3), o(2), e(2), o(1), e(1), o(0), e(0)})),
            static_cast<uint8_t>(BitsMsbFirst({ncp(5), ncp(4), ncp(3), ncp(2), ncp(1), ncp(0), 1, 1}))};
}

// Data bit 0 of byte 0 has an index of all zeros, so just the even parity of each pair is 1:
// 01010101, inverted 0xAA. Byte 255 mirrors this with the odd ones, giving 0x55. An erased block
// gives the code of a zero block since each parity covers an even number of bits.
TEST(SmartMediaEccTest, KnownVectors) {
    const struct {
        const char* name;
        Bytes block;
        Bytes expected;
    } cases[] = {
        {"erased", Filled(kBlock, 0xFF), {0xFF, 0xFF, 0xFF}},
        {"zeros", Filled(kBlock, 0x00), {0xFF, 0xFF, 0xFF}},
        {"byte 0 bit 0", Filled(kBlock, 0x00, {{0, 0x01}}), {0xAA, 0xAA, 0xAB}},
        {"byte 255 bit 7", Filled(kBlock, 0x00, {{255, 0x80}}), {0x55, 0x55, 0x57}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SmartMedia(c.block), c.expected);
    }
}

TEST(SmartMediaEccTest, TransResultInterleavesOddAboveEven) {
    const struct {
        uint8_t even, odd, ecc1, ecc2;
    } cases[] = {
        {0x00, 0xFF, 0xAA, 0xAA}, {0xFF, 0x00, 0x55, 0x55}, {0x00, 0x80, 0x80, 0x00},
        {0x01, 0x00, 0x00, 0x01}, {0x10, 0x08, 0x01, 0x80}, {0x00, 0x00, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        // The outputs start at 0x5A so that a packing step that ORs into them, or leaves one
        // unwritten, is caught. In the row 0x10, 0x08, even bit 4 lands in bit 0 of ecc1 and odd
        // bit 3 in bit 7 of ecc2.
        uint8_t ecc1 = 0x5A, ecc2 = 0x5A;
        trans_result(c.even, c.odd, &ecc1, &ecc2);
        EXPECT_EQ(ecc1, c.ecc1) << int{c.even} << " " << int{c.odd};
        EXPECT_EQ(ecc2, c.ecc2) << int{c.even} << " " << int{c.odd};
    }
}

TEST(SmartMediaEccTest, MatchesBitwiseParities) {
    auto check = [](const Bytes& d) {
        const Bytes code = SmartMedia(d);
        ASSERT_EQ(code, ReferenceSmartMedia(d));
        ASSERT_EQ(code[2] & 0x03, 0x03);
    };
    bitsums::ForSingleBits(kBlock, check);
    bitsums::ForRandom(kBlock, 600, check);
}

// Because of the inversion, the codes of a, b and a ^ b XOR to the code of a zero block, FF FF FF,
// and not to zero.
TEST(SmartMediaEccTest, IsLinear) { bitsums::ExpectLinear(kBlock, 300, SmartMedia); }

}  // namespace
