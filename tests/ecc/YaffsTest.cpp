// YAFFS ECC over two 256-byte streams and its x16 wrapper: known vectors, the
// defining parities counted bit by bit (the wrapper against a plain bit split
// of the sector), linearity.
#include <gtest/gtest.h>

#include "BitSums.h"
#include "ecc/YaffsEcc.h"

namespace {

using bitsums::Bytes;
using bitsums::Filled;
using bitsums::kCp;

constexpr size_t kStream = 256;
constexpr size_t kSector = 512;

Bytes Yaffs(const Bytes& a, const Bytes& b) {
    // The buffer starts at zero, so the 0xFF bytes that the tests expect around the code must have
    // been written by the encoder itself.
    Bytes out(16);
    yaffs_ECCCalculate(a.data(), b.data(), out.data());
    return out;
}

Bytes YaffsX16(const Bytes& sector) {
    Bytes out(16);
    EccGen_ZOV6B(sector.data(), out.data());
    return out;
}

// The six code bytes' quantities of one stream, bit pair by bit pair (m = 0..3).
struct StreamQuantities {
    // The first index is the code byte, counted from output byte 8; the second is the bit pair
    // within it, from the top pair down.
    unsigned q[6][4];
};

// Stream A with bit 0 of byte 1 set has l(0) at 1, lc(0) at 0, lc(1) to lc(7) at 1, and CP0, CP2
// and CP4 at 1. Row 1 is then 0, 1, 1, 1, which in stream A's bits reads 0x2A.
StreamQuantities ReferenceQuantities(const Bytes& s) {
    const bitsums::Sums sums = bitsums::ByteSums(s.data(), kStream);
    auto l = [&](unsigned k) { return sums.Line(k, 1); };   // Lk
    auto lc = [&](unsigned k) { return sums.Line(k, 0); };  // Lk' (index 255 - i)
    auto cp = [&](unsigned j) { return sums.Column(kCp[j]); };
    return {{{lc(4), lc(3), lc(2), lc(1)},
             {lc(0), cp(4), cp(2), cp(0)},
             {l(1), l(0), cp(5), cp(3)},
             {cp(1), lc(7), lc(6), lc(5)},
             {0, 0, l(7), l(6)},
             {l(5), l(4), l(3), l(2)}}};
}

Bytes ReferenceYaffs(const Bytes& a, const Bytes& b) {
    const StreamQuantities qa = ReferenceQuantities(a), qb = ReferenceQuantities(b);
    // Bytes 0 to 7, 14 and 15 keep this 0xFF; the loop below overwrites the six code bytes at 8 to
    // 13.
    Bytes out(16, 0xFF);
    for (unsigned row = 0; row < 6; ++row) {
        unsigned v = 0;
        for (unsigned m = 0; m < 4; ++m) {
            // Each pair holds stream A in its upper bit and stream B in its lower: m = 0 fills
            // bits 7 and 6, m = 3 bits 1 and 0. A row of ones in A alone gives 0xAA, in B alone
            // 0x55.
            v |= qa.q[row][m] << (7 - 2 * m) | qb.q[row][m] << (6 - 2 * m);
        }
        out[8 + row] = static_cast<uint8_t>(v);
    }
    return out;
}

// Stream A byte i = odd bits of word i (byte 2i low), stream B the even bits.
void ReferenceSplit(const Bytes& sector, Bytes& a, Bytes& b) {
    a.assign(kStream, 0);
    b.assign(kStream, 0);
    for (size_t i = 0; i < kStream; ++i) {
        // The word is put together low byte first, so bits 0 to 7 come from the even byte and
        // supply the low four bits of each stream byte. A word of 0x0002 sets bit 0 of a[i], and
        // 0x0001 sets bit 0 of b[i].
        const unsigned w = sector[2 * i] | sector[2 * i + 1] << 8;
        for (unsigned k = 0; k < 8; ++k) {
            a[i] = static_cast<uint8_t>(a[i] | ((w >> (2 * k + 1)) & 1u) << k);
            b[i] = static_cast<uint8_t>(b[i] | ((w >> (2 * k)) & 1u) << k);
        }
    }
}

Bytes CodeBytes(const Bytes& code) { return Bytes(code.begin() + 8, code.begin() + 14); }

TEST(YaffsEccTest, ColumnParityTableStartsAsGiven) {
    const uint8_t first[8] = {0x00, 0x55, 0x59, 0x0C, 0x65, 0x30, 0x3C, 0x69};
    for (size_t b = 0; b < 8; ++b) {
        EXPECT_EQ(yaffs_column_parity[b], first[b]) << b;
    }
}

TEST(YaffsEccTest, KnownVectors) {
    const Bytes zeros = Filled(kStream, 0x00);
    const struct {
        const char* name;
        Bytes a, b;
        Bytes code;
    } cases[] = {
        {"both zero", zeros, zeros, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"A byte 1 bit 0", Filled(kStream, 0x00, {{1, 0x01}}), zeros, {0xAA, 0x2A, 0x20, 0x2A, 0x00, 0x00}},
        {"B byte 0 bit 0", zeros, Filled(kStream, 0x00, {{0, 0x01}}), {0x55, 0x55, 0x00, 0x15, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes out = Yaffs(c.a, c.b);
        EXPECT_EQ(CodeBytes(out), c.code);
        // The filler is checked apart from the code, so a failure tells a wrong parity from a
        // write outside bytes 8 to 13.
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), Bytes(8, 0xFF));
        EXPECT_EQ(Bytes(out.begin() + 14, out.end()), Bytes(2, 0xFF));
    }
}

// Bit 0 of the word is an even bit and so belongs to stream B; an exchange of the two streams
// would give 0xAA patterns in place of 0x55.
TEST(YaffsEccTest, X16FirstWordBit0IsStreamBByte0) {
    const Bytes sector = Filled(kSector, 0x00, {{0, 0x01}});
    EXPECT_EQ(YaffsX16(sector), Yaffs(Filled(kStream, 0x00), Filled(kStream, 0x00, {{0, 0x01}})));
    EXPECT_EQ(CodeBytes(YaffsX16(sector)), (Bytes{0x55, 0x55, 0x00, 0x15, 0x00, 0x00}));
}

TEST(YaffsEccTest, MatchesBitwiseParities) {
    auto check = [](const Bytes& ab) {
        // Both streams travel as one 512-byte block, so the single-bit run reaches each bit of A
        // and then of B.
        const Bytes a(ab.begin(), ab.begin() + kStream), b(ab.begin() + kStream, ab.end());
        ASSERT_EQ(Yaffs(a, b), ReferenceYaffs(a, b));
    };
    bitsums::ForSingleBits(2 * kStream, check);
    bitsums::ForRandom(2 * kStream, 600, check);
}

TEST(YaffsEccTest, X16MatchesBitSplitOfTheSector) {
    auto check = [](const Bytes& sector) {
        Bytes a, b;
        ReferenceSplit(sector, a, b);
        Bytes sa(kStream), sb(kStream);
        // The split is checked on its own before the code, so a wrong bit order is reported as
        // such and not as a parity error.
        stream_split(sector.data(), sa.data(), sb.data());
        ASSERT_EQ(sa, a);
        ASSERT_EQ(sb, b);
        ASSERT_EQ(YaffsX16(sector), ReferenceYaffs(a, b));
    };
    bitsums::ForSingleBits(kSector, check);
    bitsums::ForRandom(kSector, 600, check);
}

TEST(YaffsEccTest, IsLinear) {
    // The filler bytes make the output of zero data nonzero, so linearity holds relative to that
    // output: the constant 0xFF bytes do not cancel when three results are XORed.
    bitsums::ExpectLinear(2 * kStream, 300, [](const Bytes& ab) {
        return Yaffs(Bytes(ab.begin(), ab.begin() + kStream), Bytes(ab.begin() + kStream, ab.end()));
    });
    bitsums::ExpectLinear(kSector, 300, YaffsX16);
}

}  // namespace
