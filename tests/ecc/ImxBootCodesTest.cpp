// The i.MX controller and boot-page codes: the i.MX51 BCH codes over 16-bit
// words, the i.MX28 chunk BCH code and page layout, the FCB byte parity and the
// boot-block checksum (cross-checks against bit-serial division: BchTest.cpp).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "BchReference.h"
#include "CodecCases.h"
#include "ecc/BchGf201B.h"
#include "ecc/Imx28Bch.h"
#include "ecc/Imx28Checksum.h"
#include "ecc/Imx28FcbParity.h"
#include "ecc/Imx51Bch.h"

namespace ecctest {
namespace {

// The generators as the controller's documentation writes them: character k
// is the coefficient of x^k.
const char* const kT8Text =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";
const char* const kT4Text = "11010101011000011101010111000010000011000100101000101";

bchref::Poly FromText(const std::string& text) {
    bchref::Poly p;
    for (char c : text) p.push_back(c == '1' ? 1 : 0);
    return p;
}

TEST(Gf201BGenerators, TextsShiftedConstantsAndDefinitionAgree) {
    const bchref::Poly g4 = FromText(kT4Text), g8 = FromText(kT8Text);
    EXPECT_EQ(g4, bchref::Generator(13, ecc::kGf201BPolynomial, 4));
    EXPECT_EQ(g8, bchref::Generator(13, ecc::kGf201BPolynomial, 8));
    EXPECT_EQ(bchref::Mask(g4), ecc::kBch201BT4Generator);
    const auto low = ecc::Bch201BT8LowWords();
    for (unsigned n = 0; n < ecc::kBch201BT8Degree; ++n) {
        EXPECT_EQ((low[n / 64] >> (n % 64)) & 1, g8[n]) << n;
    }
}

TEST(Imx51Bch, ErasedChunksHaveErasedParity) {
    Bytes out(16, 0x00);
    ecc::ECC_Skip_MX51_14BYTE(Bytes(524, 0xFF).data(), out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14), Bytes(14, 0xFF));
    EXPECT_EQ(out[14], 0x00);
    EXPECT_EQ(out[15], 0x00);

    Bytes out4(8, 0x00);
    ecc::ECC_Skip_iMX51_8BYTE(Bytes(520, 0xFF).data(), out4.data());
    EXPECT_EQ(out4, Bytes(8, 0xFF));
}

TEST(Imx51Bch, PaddingBitsAreOnes) {
    std::mt19937 rng(31);
    for (int n = 0; n < 20; ++n) {
        const Bytes m8 = RandomBytes(rng, 524), m4 = RandomBytes(rng, 520);
        Bytes out8(16), out4(8);
        ecc::ECC_Skip_MX51_14BYTE(m8.data(), out8.data());
        ecc::ECC_Skip_iMX51_8BYTE(m4.data(), out4.data());
        EXPECT_EQ(out8[12], 0xFF);          // the high byte of the last word: padding
        EXPECT_EQ(out4[6], 0xFF);
        EXPECT_EQ(out4[7] & 0x0F, 0x0F);    // x^3 .. x^0 in bits 7-4, ones below
    }
}

TEST(Imx51Bch, WordByteOrderIsBinding) {
    std::mt19937 rng(37);
    Bytes m = RandomBytes(rng, 520);
    m[100] = 0x12;
    m[101] = 0x34;
    Bytes a(8), b(8);
    ecc::ECC_Skip_iMX51_8BYTE(m.data(), a.data());
    std::swap(m[100], m[101]);
    ecc::ECC_Skip_iMX51_8BYTE(m.data(), b.data());
    EXPECT_NE(a, b);
}

TEST(Imx28Bch, ZeroChunkHasZeroParityAndMetadataCountsInChunkZeroOnly) {
    Bytes parity(13, 0x77);
    ecc::Imx28BchParity(Bytes(512, 0).data(), 512, parity.data());
    EXPECT_EQ(parity, Bytes(13, 0));

    std::mt19937 rng(41);
    Bytes page = RandomBytes(rng, 2112);
    Bytes changed = page;
    changed[3] ^= 0x10;  // a metadata byte
    ecc::Imx28StoreBootPageParity(page.data(), 2112);
    ecc::Imx28StoreBootPageParity(changed.data(), 2112);
    EXPECT_NE(Bytes(page.begin() + 522, page.begin() + 535), Bytes(changed.begin() + 522, changed.begin() + 535));
    EXPECT_EQ(Bytes(page.begin() + 535, page.begin() + 2110), Bytes(changed.begin() + 535, changed.begin() + 2110));
}

TEST(Imx28Bch, BitSerialReferenceAgreesWithTheEncoder) {
    std::mt19937 rng(47);
    for (uint32_t bytes : {1u, 512u, 522u}) {
        const Bytes data = RandomBytes(rng, bytes);
        Bytes table(13), serial(13);
        ecc::Imx28BchParity(data.data(), bytes, table.data());
        ecc::Imx28BchParityBitSerial(data.data(), bytes, serial.data());
        EXPECT_EQ(serial, table) << bytes;
    }
}

TEST(Imx28Bch, PageLayoutPlacesEachChunksParityBehindIt) {
    std::mt19937 rng(43);
    const Bytes before = RandomBytes(rng, 4320);
    Bytes page = before;
    ecc::Imx28StoreBootPageParity(page.data(), 4320);
    for (uint32_t c = 0; c < 8; ++c) {
        const uint32_t at = 10 + 525 * c;
        Bytes expected(13);
        if (c == 0) {
            ecc::Imx28BchParity(before.data(), 522, expected.data());
        } else {
            ecc::Imx28BchParity(before.data() + at, 512, expected.data());
        }
        EXPECT_EQ(Bytes(page.begin() + at + 512, page.begin() + at + 525), expected) << c;
    }
    EXPECT_EQ(Bytes(page.begin() + 4210, page.end()), Bytes(before.begin() + 4210, before.end()));

    struct Geometry {
        uint32_t pageBytes, chunks;
    };
    for (const Geometry g : {Geometry{2112, 4}, Geometry{4320, 8}, Geometry{2048, 0}, Geometry{528, 0}, Geometry{0, 0}}) {
        EXPECT_EQ(ecc::Imx28BootPageChunks(g.pageBytes), g.chunks) << g.pageBytes;
    }
    Bytes small(528, 0xA5);
    ecc::Imx28StoreBootPageParity(small.data(), 528);  // cannot take a chunk: left alone
    EXPECT_EQ(small, Bytes(528, 0xA5));
}

TEST(Imx28FcbParity, KnownBytesAndSingleErrorCorrection) {
    EXPECT_EQ(ecc::Imx28FcbParity(0x00), 0x00);
    EXPECT_EQ(ecc::Imx28FcbParity(0xFF), 0x06);
    EXPECT_EQ(ecc::Imx28FcbParity(0x01), 0x1C);
    // Hamming (13,8): every data bit has a distinct syndrome of weight 2 or more,
    // so any single flipped bit of the 13 is told apart.
    std::set<uint8_t> syndromes;
    for (int k = 0; k < 8; ++k) {
        const uint8_t s = ecc::Imx28FcbParity(static_cast<uint8_t>(1u << k));
        EXPECT_GE(__builtin_popcount(s), 2) << k;
        syndromes.insert(s);
    }
    EXPECT_EQ(syndromes.size(), 8u);
    for (unsigned d = 0; d < 256; ++d) EXPECT_EQ(ecc::Imx28FcbParity(static_cast<uint8_t>(d)) & 0xE0, 0) << d;
}

TEST(Imx28Checksum, ComplementedByteSumLowByteFirst) {
    uint8_t out[4] = {0, 0, 0, 0};
    const Bytes page = {0x10, 0x20, 0xFF, 0x01, 0x02};
    ecc::ComputeCheckSum_IMX28(page.data(), out, 0, 0);
    EXPECT_EQ(Bytes(out, out + 4), Bytes(4, 0xFF));
    ecc::ComputeCheckSum_IMX28(page.data(), out, 2, 3);  // ~(0xFF + 1 + 2) = ~0x102
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xFD, 0xFE, 0xFF, 0xFF}));
    EXPECT_EQ(ecc::Imx28Checksum(Bytes(508, 0xFF).data(), 508), ~uint32_t{508 * 255});
}

}  // namespace
}  // namespace ecctest
