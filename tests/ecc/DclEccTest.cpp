// The FlashFX header code against its definition counted bit by bit, and the
// odd-parity rule of the block map's header fields.
#include <gtest/gtest.h>

#include <random>

#include "BitSums.h"
#include "bbm/formats/FlashFxBlockMap.h"
#include "ecc/DclEcc.h"
#include "support/HostErrors.h"

namespace {

using bitsums::Bytes;
using bitsums::Filled;
using bitsums::kCp;

// From the definition: inverted line parities of index bits 0-7 interleaved
// (set above clear), then the inverted column parities CP5..CP0 and two 1 bits.
Bytes Reference(const Bytes& d) {
    const bitsums::Sums s = bitsums::ByteSums(d.data(), d.size());
    auto pair = [&](unsigned k) { return (1u - s.Line(k, 1)) << 1 | (1u - s.Line(k, 0)); };
    Bytes out(3);
    for (unsigned k = 0; k < 4; ++k) {
        out[0] |= static_cast<uint8_t>(pair(4 + k) << (2 * k));
        out[1] |= static_cast<uint8_t>(pair(k) << (2 * k));
    }
    for (unsigned j = 0; j < 6; ++j) out[2] |= static_cast<uint8_t>((1u - s.Column(kCp[j])) << (2 + j));
    out[2] |= 3;
    return out;
}

Bytes Dcl(const Bytes& d) {
    Bytes out(3, 0x5A);
    DclEccGenerate(d.data(), d.size(), out.data());
    return out;
}

TEST(DclEccTest, KnownVectorsAndTheDefinition) {
    EXPECT_EQ(Dcl(Filled(256, 0x00)), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Dcl(Filled(256, 0x00, {{0, 0x01}})), (Bytes{0xAA, 0xAA, 0xAB}));
    std::mt19937 rng(210);
    for (int round = 0; round < 30; ++round) {
        Bytes d(256);
        for (auto& b : d) b = static_cast<uint8_t>(rng());
        EXPECT_EQ(Dcl(d), Reference(d));
    }
}

// Over 512 bytes the index's bit 8 takes no part: byte 256 + i codes like byte i.
TEST(DclEccTest, IndexBitEightTakesNoPart) {
    EXPECT_EQ(Dcl(Filled(512, 0x00, {{256 + 9, 0x80}})), Dcl(Filled(512, 0x00, {{9, 0x80}})));
}

TEST(ParityBitTest, OddParityOverTheWholeValue) {
    uint32_t data_blocks = 1000;  // six one bits
    InsertParityBit(data_blocks, 1, 31);
    EXPECT_EQ(data_blocks, 0x800003E8u);
    uint16_t size = 17;  // 128 KB blocks: two one bits
    InsertParityBit(size, 1, 15);
    EXPECT_EQ(size, 0x8011);
    uint16_t small = 16;  // 64 KB blocks: one bit
    InsertParityBit(small, 1, 15);
    EXPECT_EQ(small, 0x0010);
    uint16_t cleared = 0x8010;
    InsertParityBit(cleared, 1, 15);
    EXPECT_EQ(cleared, 0x0010);
    uint16_t even = 0x0010;
    InsertParityBit(even, 0, 15);
    EXPECT_EQ(even, 0x8010);
    EXPECT_EQ(flashfx::ProHeader(1024, 24, 16 * 1024).block_size, 0x4000);  // other sizes as they are
}

}  // namespace
