// The Monahans controller codes: known vectors, and both codes against their
// defining parities counted bit by bit over random sectors.
#include <gtest/gtest.h>

#include <random>

#include "BitSums.h"
#include "ecc/MonahansEcc.h"
#include "ecc/SmartMediaEcc.h"

namespace {

using bitsums::Bytes;
using bitsums::Filled;
using bitsums::kCp;

constexpr size_t kSector = 512;

// The 0xA5 preset makes a byte the encoder leaves unwritten show up in the comparison with the
// expected six bytes.
Bytes SixByte(const Bytes& d, uint8_t word_size) {
    Bytes out(6, 0xA5);
    ECC_Monahans_6BYTE(d.data(), out.data(), word_size);
    return out;
}

// The result holds three code bytes for each 256-byte half, first half first, so a change in one
// half must leave the other three bytes alone.
Bytes TwoThreeByte(const Bytes& d) {
    Bytes out(6, 0xA5);
    ECC_Monahans_2_3BByte(d.data(), out.data());
    return out;
}

// The 6-byte code from its definition: the streams of even and odd word bits,
// their parities counted bit by bit, packed as E/O pairs.
Bytes ReferenceSixByte(const Bytes& d, uint8_t word_size) {
    Bytes streams[2] = {Bytes(256), Bytes(256)};
    for (size_t k = 0; k < 256; ++k) {
        // Word size 2 takes the first byte of a pair as the high one, otherwise it is the low one:
        // bytes 0x12 0x34 give 0x1234 for size 2 and 0x3412 for size 1.
        const unsigned word = word_size == 2 ? d[2 * k] << 8 | d[2 * k + 1] : d[2 * k + 1] << 8 | d[2 * k];
        for (unsigned j = 0; j < 8; ++j) {
            // Bit 2j of word k lands in bit j of byte k of stream E, and bit 2j + 1 in the same
            // place of stream O. Word bit 8 therefore becomes bit 4 of an E byte.
            streams[0][k] |= static_cast<uint8_t>(((word >> (2 * j)) & 1u) << j);
            streams[1][k] |= static_cast<uint8_t>(((word >> (2 * j + 1)) & 1u) << j);
        }
    }
    std::vector<unsigned> order[2];  // parities of E and O in packing order
    for (int s = 0; s < 2; ++s) {
        const bitsums::Sums sums = bitsums::ByteSums(streams[s].data(), 256);
        // The order of these four pushes is the bit order of the code: 3 column parities, 8 line
        // parities, then their 3 and 8 counterparts, 22 per stream.
        for (unsigned j : {0u, 2u, 4u}) order[s].push_back(sums.Column(kCp[j]));
        for (unsigned m = 0; m < 8; ++m) order[s].push_back(sums.Line(m, 0));
        for (unsigned j : {1u, 3u, 5u}) order[s].push_back(sums.Column(kCp[j]));
        for (unsigned m = 0; m < 8; ++m) order[s].push_back(sums.Line(m, 1));
    }
    Bytes out(6, 0);
    // Parity n of E goes to bit 2n and that of O to bit 2n + 1. The last one is bit 43, so the top
    // four bits of byte 5 stay zero.
    for (unsigned n = 0; n < 22; ++n) {
        out[(2 * n) / 8] |= static_cast<uint8_t>(order[0][n] << ((2 * n) % 8));
        out[(2 * n + 1) / 8] |= static_cast<uint8_t>(order[1][n] << ((2 * n + 1) % 8));
    }
    return out;
}

TEST(MonahansEccTest, KnownVectors) {
    const struct {
        const char* name;
        Bytes sector;
        uint8_t word_size;
        Bytes six;
    } cases[] = {
        {"erased, x8", Filled(kSector, 0xFF), 1, {0, 0, 0, 0, 0, 0}},
        {"erased, x16", Filled(kSector, 0xFF), 2, {0, 0, 0, 0, 0, 0}},
        {"zeros", Filled(kSector, 0x00), 1, {0, 0, 0, 0, 0, 0}},
        {"byte 0 bit 0 clear, x8: word bit 0", Filled(kSector, 0xFF, {{0, 0xFE}}), 1, {0x55, 0x55, 0x15, 0, 0, 0}},
        {"byte 0 bit 0 clear, x16: word bit 8", Filled(kSector, 0xFF, {{0, 0xFE}}), 2, {0x45, 0x55, 0x15, 0x04, 0, 0}},
    };
    // The x8 vector flips E bit 0 of byte 0, which sets the first 11 E parities: bits 0, 2 to 20,
    // or 55 55 15. In x16 the bit is number 4 of the E byte, so parity 2 gives way to parity 13:
    // bit 4 leaves byte 0 (0x45) and bit 26 appears as 0x04 in byte 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SixByte(c.sector, c.word_size), c.six);
    }
    EXPECT_EQ(TwoThreeByte(Filled(kSector, 0x00)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The pair exchange moves byte 0 to index 1 of the first half.
    EXPECT_EQ(TwoThreeByte(Filled(kSector, 0x00, {{0, 0x01}})), (Bytes{0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}));
}

TEST(MonahansEccTest, RandomSectorsMatchTheDefinitions) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        Bytes sector(kSector);
        for (auto& b : sector) b = static_cast<uint8_t>(rng());
        const Bytes kept = sector;
        for (uint8_t word_size : {1, 2}) EXPECT_EQ(SixByte(sector, word_size), ReferenceSixByte(sector, word_size));

        Bytes expected(6);
        for (size_t h = 0; h < 2; ++h) {
            Bytes half(sector.begin() + 256 * h, sector.begin() + 256 * (h + 1));
            // The reference swaps the pairs in its own copy of the half, because the code under
            // test is the SmartMedia code over exchanged bytes.
            for (size_t m = 0; m < 128; ++m) std::swap(half[2 * m], half[2 * m + 1]);
            SmartMediaEcc21(half.data(), &expected[3 * h], &expected[3 * h + 1], &expected[3 * h + 2]);
        }
        EXPECT_EQ(TwoThreeByte(sector), expected);
        EXPECT_EQ(sector, kept);  // the caller's data is left alone
    }
}

TEST(MonahansEccTest, Byte256SwapExchangesEveryPair) {
    Bytes buffer(256);
    for (size_t i = 0; i < 256; ++i) buffer[i] = static_cast<uint8_t>(i);
    Byte256Swap(buffer.data());
    // Index XOR 1 names the partner in a pair: index 0 must hold 1, index 1 must hold 0, and index
    // 255 must hold 254.
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(buffer[i], static_cast<uint8_t>(i ^ 1u)) << i;
}

}  // namespace
