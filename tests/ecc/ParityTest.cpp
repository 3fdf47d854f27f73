// The 16-bit parity code over 256 bytes and the EFFS parity word: known
// vectors, the defining sums counted bit by bit, linearity, lengths.
#include <gtest/gtest.h>

#include "BitSums.h"
#include "ecc/EffsParityWord.h"
#include "ecc/Parity16Ecc.h"
#include "base/ByteOrder.h"

namespace {

using bitsums::Bytes;
using bitsums::Filled;

constexpr size_t kGroup = 256;

std::vector<uint16_t> Parity16(const Bytes& d) {
    // There is one word per whole group, one for a partial group, and at least one spare entry
    // behind them.
    std::vector<uint16_t> out(d.size() / kGroup + 2, 0x5A5A);
    const uint16_t* end = NAND_m_Ecc1Calculate(d.data(), out.data(), static_cast<uint32_t>(d.size()));
    // The returned pointer is one past the last word written, so the difference is the word count.
    // Trimming to it lets the comparisons check the count as well as the values, and an empty
    // input yields an empty vector.
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

// Bits 0..2: bit positions with b AND 1, 2, 4 set; 3 + j: bytes with index
// bit j set; 12, 13: b AND 1, 2 clear; 15: parity of W AND 0x27FE.
uint16_t ReferenceParity16(const Bytes& d) {
    const bitsums::Sums s = bitsums::ByteSums(d.data(), d.size());
    uint32_t w = s.Column(0xAA) | s.Column(0xCC) << 1 | s.Column(0xF0) << 2 | s.Column(0x55) << 12 |
                 s.Column(0x33) << 13;
    for (unsigned j = 0; j < 8; ++j) {
        w |= s.Line(j, 1) << (3 + j);
    }
    // Bit 15 covers bits 1 to 10 and 13 only; bits 0 and 12 are outside the mask. For byte 0 bit
    // 0, W is 0x3000, the mask leaves 0x2000 with one bit set, and the word becomes 0xB000.
    unsigned check = 0;
    for (unsigned k = 0; k < 16; ++k) {
        check ^= ((w & 0x27FE) >> k) & 1u;
    }
    return static_cast<uint16_t>(w | check << 15);
}

// The linearity helper is given a function that returns bytes, so the words are split here, low
// byte first.
Bytes AsBytes(const std::vector<uint16_t>& words) {
    Bytes v;
    for (uint16_t w : words) {
        v.push_back(static_cast<uint8_t>(w));
        v.push_back(static_cast<uint8_t>(w >> 8));
    }
    return v;
}

TEST(Parity16EccTest, KnownVectors) {
    const struct {
        const char* name;
        Bytes group;
        uint16_t expected;
    } cases[] = {
        {"zeros", Filled(kGroup, 0x00), 0x0000},
        {"erased", Filled(kGroup, 0xFF), 0x0000},
        {"byte 0 bit 0", Filled(kGroup, 0x00, {{0, 0x01}}), 0xB000},
        {"byte 255 bit 7", Filled(kGroup, 0x00, {{255, 0x80}}), 0x07FF},
    };
    // Byte 255 bit 7 has all index bits and all bit-position bits set, which fills bits 0 to 10.
    // The mask then keeps ten ones, an even count, so bit 15 stays clear and the word is 0x07FF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parity16(c.group), std::vector<uint16_t>{c.expected});
    }
}

TEST(Parity16EccTest, MatchesBitwiseParities) {
    auto check = [](const Bytes& d) {
        const std::vector<uint16_t> w = Parity16(d);
        ASSERT_EQ(w, std::vector<uint16_t>{ReferenceParity16(d)});
        // Bits 11 and 14 carry no parity and must be zero whatever the data.
        ASSERT_EQ(w[0] & 0x4800, 0);
    };
    bitsums::ForSingleBits(kGroup, check);
    bitsums::ForRandom(kGroup, 600, check);
}

TEST(Parity16EccTest, IsLinear) {
    bitsums::ExpectLinear(kGroup, 300, [](const Bytes& d) { return AsBytes(Parity16(d)); });
}

TEST(Parity16EccTest, OneWordPerGroupInOrder) {
    std::mt19937 rng(16);
    // Random groups differ from each other, so words in the wrong order or a group counted twice
    // would be noticed.
    const Bytes d = bitsums::Random(rng, 3 * kGroup);
    const std::vector<uint16_t> expected = {
        ReferenceParity16(Bytes(d.begin(), d.begin() + 256)),
        ReferenceParity16(Bytes(d.begin() + 256, d.begin() + 512)),
        ReferenceParity16(Bytes(d.begin() + 512, d.end())),
    };
    EXPECT_EQ(Parity16(d), expected);
}

TEST(Parity16EccTest, ShortLastGroupCountsAsZeroPadded) {
    std::mt19937 rng(300);
    const Bytes d = bitsums::Random(rng, 300);
    // 300 bytes make one full group and 44 bytes over; the reference sees those 44 followed by 212
    // zeros.
    Bytes padded(d.begin() + 256, d.end());
    padded.resize(kGroup, 0x00);
    const std::vector<uint16_t> expected = {ReferenceParity16(Bytes(d.begin(), d.begin() + 256)),
                                            ReferenceParity16(padded)};
    EXPECT_EQ(Parity16(d), expected);
    EXPECT_TRUE(Parity16(Bytes()).empty());
}

// --- EFFS parity word ---

uint32_t ParityWord(const Bytes& d) {
    uint8_t out[4];
    CalculateECC_SpareArea(out, d.data(), static_cast<uint32_t>(d.size()));
    // The four output bytes are read as a little-endian word, which makes the expected values
    // independent of the host's byte order.
    return LoadLE32(out);
}

// XOR over every set bit of the whole 32-bit words of (n + 1) * 0xFFFF mod
// 2^32, n = 8 * byte index + bit position.
uint32_t ReferenceParityWord(const Bytes& d) {
    uint32_t w = 0;
    // Rounding down to a multiple of 4 leaves out the trailing bytes: 2051 bytes count as 2048,
    // and 3 bytes give the word 0.
    for (size_t i = 0; i < d.size() / 4 * 4; ++i) {
        for (unsigned b = 0; b < 8; ++b) {
            if (bitsums::Bit(d.data(), i, b)) {
                // The cast reduces the product modulo 2^32, which first matters behind byte 8192:
                // bit 1 of that byte has n + 1 = 65538, and the product 0x10000FFFE becomes
                // 0x0000FFFE.
                w ^= static_cast<uint32_t>((static_cast<uint64_t>(8 * i + b) + 1) * 0xFFFFu);
            }
        }
    }
    return w;
}

// The EFFS list page's main area: magic, CRC field, count and blocks, 0xFF.
Bytes EffsListMain(const Bytes& head) {
    // The head overwrites the start of a page of 0xFF and must not be longer than 2048 bytes. In
    // the second list vector, bytes 8 and 9 hold the count 2, followed by 5 and 0x02BC = 700, all
    // low byte first.
    Bytes page(2048, 0xFF);
    std::copy(head.begin(), head.end(), page.begin());
    return page;
}

TEST(EffsParityWordTest, KnownVectors) {
    const struct {
        const char* name;
        Bytes area;
        uint32_t expected;
    } cases[] = {
        {"list page without bad blocks",
         EffsListMain({0x42, 0x23, 0x1A, 0xBB, 0x7C, 0x8C, 0x68, 0x81, 0x00, 0x00}), 0x0026FFD9},
        {"list page with bad blocks 5 and 700",
         EffsListMain({0x42, 0x23, 0x1A, 0xBB, 0x85, 0x09, 0x3E, 0x2E, 0x02, 0x00, 0x05, 0x00, 0xBC, 0x02}),
         0x0046FFB9},
        {"erased", Filled(2048, 0xFF), 0x00000000},
        {"bit 0 of byte 0", Filled(2048, 0x00, {{0, 0x01}}), 0x0000FFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParityWord(c.area), c.expected);
    }
}

TEST(EffsParityWordTest, MatchesBitwiseSum) {
    // 2048 is the list page; 8192 ends where bit numbers pass 65535; 8196 and
    // 9000 reach beyond; 2049 .. 2051 and 3 end in bytes outside whole words.
    for (size_t n : {size_t{2048}, size_t{2049}, size_t{2051}, size_t{3}, size_t{64}, size_t{8192}, size_t{8196},
                     size_t{9000}}) {
        SCOPED_TRACE(n);
        bitsums::ForRandom(n, 60, [](const Bytes& d) { ASSERT_EQ(ParityWord(d), ReferenceParityWord(d)); });
    }
    // The single-bit run pins the weight of each bit on its own, where a random block could only
    // show a wrong XOR of many.
    bitsums::ForSingleBits(64, [](const Bytes& d) { ASSERT_EQ(ParityWord(d), ReferenceParityWord(d)); });
}

TEST(EffsParityWordTest, IsLinear) {
    bitsums::ExpectLinear(2048, 100, [](const Bytes& d) {
        uint8_t out[4];
        // The length is fixed at 2048 to match the block size handed to ExpectLinear.
        CalculateECC_SpareArea(out, d.data(), 2048);
        return Bytes(out, out + 4);
    });
}

}  // namespace
