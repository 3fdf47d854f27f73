// The management-page code: known vectors, and every result against its
// defining parities counted bit by bit.
#include <gtest/gtest.h>

#include "BitSums.h"
#include "ecc/ToolsCalculateEcc.h"

namespace {

using bitsums::Bytes;
using bitsums::Filled;
using bitsums::kCp;

uint32_t ReferenceCode(const Bytes& d) {
    const bitsums::Sums s = bitsums::ByteSums(d.data(), d.size());
    // The tests call this with 4 or 128 bytes, which need 2 or 7 index bits; another size would
    // silently be treated as 4 bytes.
    const unsigned index_bits = d.size() == 128 ? 7 : 2;
    uint32_t v = 0;
    for (unsigned j = 0; j < 6; ++j) v |= s.Column(kCp[j]) << (16 + j);
    // Index bit j owns the bit pair 2j (bit clear) and 2j + 1 (bit set), below the column parities
    // at bits 16 to 21. With 4 bytes, bits 4 to 15 stay 0.
    for (unsigned j = 0; j < index_bits; ++j) {
        v |= s.Line(j, 0) << (2 * j);
        v |= s.Line(j, 1) << (2 * j + 1);
    }
    return v;
}

// In 00 00 41 00 both set bits lie in byte 2, so the line parities cancel. Bit 0 sets CP0, CP2 and
// CP4, bit 6 sets CP0, CP3 and CP5; CP0 cancels and 0x3C remains.
TEST(ToolsCalculateEccTest, KnownVectors) {
    const struct {
        const char* name;
        Bytes data;
        uint32_t code;
    } cases[] = {
        {"128 zero bytes", Filled(128, 0x00), 0x00000000},
        {"0x01 then 127 zero bytes", Filled(128, 0x00, {{0, 0x01}}), 0x00151555},
        {"00 00 41 00", {0x00, 0x00, 0x41, 0x00}, 0x003C0000},
        {"128 erased bytes", Filled(128, 0xFF), 0x00000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ecc::tools_calculate_ecc(c.data.data(), static_cast<uint32_t>(c.data.size())), c.code);
    }
}

TEST(ToolsCalculateEccTest, MatchesItsDefinitionBitByBit) {
    for (size_t n : {size_t{4}, size_t{128}}) {
        SCOPED_TRACE(n);
        bitsums::ForSingleBits(n, [](const Bytes& d) {
            ASSERT_EQ(ecc::tools_calculate_ecc(d.data(), static_cast<uint32_t>(d.size())), ReferenceCode(d));
        });
        bitsums::ForRandom(n, 60, [](const Bytes& d) {
            ASSERT_EQ(ecc::tools_calculate_ecc(d.data(), static_cast<uint32_t>(d.size())), ReferenceCode(d));
        });
    }
}

}  // namespace
