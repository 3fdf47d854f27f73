// The FlashFX Pro 3.3 table-page code against its definition counted bit by bit.
#include <gtest/gtest.h>

#include <random>

#include "BitSums.h"
#include "ecc/NANDCalcSwEcc.h"

namespace {

using bitsums::Bytes;
using bitsums::Filled;
using bitsums::kCp;

uint32_t Reference(const Bytes& d) {
    const bitsums::Sums s = bitsums::ByteSums(d.data(), d.size());
    uint32_t v = 0;
    for (unsigned j = 0; j < 3; ++j) {
        v |= s.Column(kCp[2 * j + 1]) << j;
        v |= s.Column(kCp[2 * j]) << (12 + j);
    }
    for (unsigned k = 0; k < 9; ++k) {
        v |= s.Line(k, 1) << (3 + k);
        v |= s.Line(k, 0) << (15 + k);
    }
    return v;
}

TEST(NANDCalcSwEccTest, KnownVectorsAndTheDefinition) {
    EXPECT_EQ(NANDCalcSwEcc(Filled(512, 0x00).data(), 512), 0u);
    EXPECT_EQ(NANDCalcSwEcc(Filled(512, 0xFF).data(), 512), 0u);  // every parity even
    // Byte 0 = 0x01: odd parity at index 0 (every index bit clear), CP0, CP2, CP4.
    EXPECT_EQ(NANDCalcSwEcc(Filled(512, 0x00, {{0, 0x01}}).data(), 512), 0xFF8000u | 0x7000u);
    std::mt19937 rng(206);
    for (int round = 0; round < 30; ++round) {
        Bytes d(512);
        for (auto& b : d) b = static_cast<uint8_t>(rng());
        EXPECT_EQ(NANDCalcSwEcc(d.data(), d.size()), Reference(d));
    }
}

}  // namespace
