// The helpers the codecs are built from, by their own names: the NFC parity
// packing (calc_spare), the GF(2^10) tables and steps of the 520-byte
// Reed-Solomon code, the row-parity helpers of the 24-bit Hamming code, the
// BCH kit's field and byte-array helpers with the two reorderings of the
// 13-byte BCH code, and the CRC-32 table. Each against its defining form or
// an independent one of our own.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CodecCases.h"
#include "ecc/BchM13T8.h"
#include "ecc/Crc32Msb.h"
#include "ecc/NfcReedSolomon.h"
#include "ecc/ReedSolomon520.h"
#include "ecc/RowParityHamming24.h"

namespace ecctest {
namespace {

// ---------------------------------------------------------------- calc_spare

// The packing as its bytes are spelled out: P[0] = R7 bits 0-7, P[1] = R7 bit
// 8 and R6 bits 0-6, ..., P[8] = R0 bits 1-8.
Bytes SpelledOutPacking(const uint32_t* r) {
    // Both ends of the range are inclusive, so bits(v, 5, 8) masks with (1 << 4) - 1 and returns
    // four bits moved down to bit 0.
    auto bits = [](uint32_t v, int from, int to) { return (v >> from) & ((1u << (to - from + 1)) - 1); };
    // Eight registers of 9 bits fill exactly nine bytes. Byte k takes the k bits left over from
    // one register at its bottom and the low 8 - k bits of the next lower register above them, so
    // the split moves by one bit per byte.
    const uint32_t p[9] = {
        bits(r[7], 0, 7),
        bits(r[7], 8, 8) | bits(r[6], 0, 6) << 1,
        bits(r[6], 7, 8) | bits(r[5], 0, 5) << 2,
        bits(r[5], 6, 8) | bits(r[4], 0, 4) << 3,
        bits(r[4], 5, 8) | bits(r[3], 0, 3) << 4,
        bits(r[3], 4, 8) | bits(r[2], 0, 2) << 5,
        bits(r[2], 3, 8) | bits(r[1], 0, 1) << 6,
        bits(r[1], 2, 8) | bits(r[0], 0, 0) << 7,
        bits(r[0], 1, 8),
    };
    Bytes out;
    // The inversion works on 32 bits and the cast then keeps the low eight, so a packed 0 is
    // stored as 0xFF.
    for (uint32_t v : p) out.push_back(static_cast<uint8_t>(~v));
    return out;
}

TEST(CalcSpare, PacksTheRegistersInvertedIntoTheLastNineSectorBytes) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        uint32_t r[8];
        for (uint32_t& v : r) v = rng() & 0x1FF;
        if (round == 0) std::fill(r, r + 8, 0u);
        // The fill pattern makes stray writes visible: the first 519 bytes must still be 0xA5
        // after the call. Comparing the tail with nine reference bytes also requires
        // kNfcSectorBytes to be 528.
        Bytes sector(kNfcSectorBytes, 0xA5);
        calc_spare(4, r, sector.data());
        EXPECT_EQ(Bytes(sector.begin() + 519, sector.end()), SpelledOutPacking(r)) << round;
        EXPECT_EQ(Bytes(sector.begin(), sector.begin() + 519), Bytes(519, 0xA5));
        Bytes flagged(kNfcSectorBytes, 0xA5);
        // The overload with a leading flag must give the same sector as the plain one when the
        // flag is 0.
        calc_spare(0, 4, r, flagged.data());
        EXPECT_EQ(flagged, sector);
    }
    // All-zero registers (an erased sector) give 0xFF bytes; a non-zero flag writes nothing.
    const uint32_t zero[8] = {};
    // Starting from 0x00 matters here: zero registers pack to 0xFF, so a write despite the flag
    // could not go unnoticed.
    Bytes sector(kNfcSectorBytes, 0x00);
    calc_spare(1, 4, zero, sector.data());
    EXPECT_EQ(sector, Bytes(kNfcSectorBytes, 0x00));
    calc_spare(0, 4, zero, sector.data());
    EXPECT_EQ(Bytes(sector.begin() + 519, sector.end()), Bytes(9, 0xFF));
}

// ---------------------------------------------------------------- GF(2^10) of the 520-byte code

class Rs520FieldTest : public ::testing::Test {
protected:
    // The tables must be filled before a test reads them. Googletest builds a new fixture for each
    // test, so each one starts from freshly built tables.
    Rs520FieldTest() { field.init_gf_table(); }
    // Shift-and-add product, for comparison.
    static uint32_t Multiply(uint32_t a, uint32_t b) {
        uint32_t p = 0;
        for (; b != 0; b >>= 1) {
            if (b & 1) p ^= a;
            a <<= 1;
            // 0x409 is x^10 + x^3 + 1. With a below 0x400 before the shift, one XOR is enough to
            // clear bit 10 and bring a back into range: 0x200 becomes 0x400 and then 0x009.
            if (a & 0x400) a ^= 0x409;
        }
        return p;
    }
    Rs520Field field;
};

TEST_F(Rs520FieldTest, TablesHoldThePowersAndTheirLogarithms) {
    EXPECT_EQ(field.antilog[0], 1u);
    EXPECT_EQ(field.antilog[10], 9u);
    EXPECT_EQ(field.antilog[11], 18u);
    EXPECT_EQ(field.antilog[12], 36u);
    uint32_t power = 1;
    for (int i = 0; i < Rs520Field::kAntilogEntries; ++i) {
        EXPECT_EQ(field.antilog[i], power) << i;
        power = Multiply(power, 2);
        // At this point power holds alpha^(i + 1). After step 1022 that is alpha^1023, which must
        // be 1 again, so the table repeats with period 1023.
        if (i % 1023 == 1022) {
            EXPECT_EQ(power, 1u) << i;
        }
    }
    // Zero has no logarithm, and its entry equals that of 1. Code that multiplies through the
    // tables therefore has to test for zero first, as PlainEcc520 does.
    EXPECT_EQ(field.log[0], 0u);
    EXPECT_EQ(field.log[1], 0u);
    EXPECT_EQ(field.log[2], 1u);
    // k stops at 1022 because antilog[1023] is 1 again, whose logarithm is 0 and not 1023.
    for (uint32_t k = 0; k < 1023; ++k) EXPECT_EQ(field.log[field.antilog[k]], k);
}

TEST_F(Rs520FieldTest, GimultiIsAPowerOfAlphaTimesV) {
    for (uint32_t e = 0; e < 3000; ++e) EXPECT_EQ(field.gimulti(e, 0), 0u) << e;
    std::mt19937 rng(9);
    for (int round = 0; round < 2000; ++round) {
        // The range includes e = 1023, where the power wraps round to 1 and the product must be v
        // itself.
        const uint32_t e = rng() % 1024;
        const uint32_t v = rng() & 0x3FF;
        EXPECT_EQ(field.gimulti(e, v), Multiply(field.antilog[e], v)) << e << " " << v;
    }
    EXPECT_EQ(field.gimulti(1, 0x200), 9u);  // x^10 = x^3 + 1
}

TEST(Rs520Steps, AdjustBitReversesTheLowTenBits) {
    // Bit b moves to bit 9 - b, so 0x00F becomes 0x3C0. The input 0xC01 shows that bits above the
    // tenth are dropped: only bit 0 survives, as 0x200.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x001, 0x200}, {0x200, 0x001}, {0x3FF, 0x3FF}, {0x155, 0x2AA}, {0x00F, 0x3C0}, {0xC01, 0x200}, {0, 0}};
    for (auto [in, out] : cases) {
        uint32_t v = in;
        adjust_bit(&v);
        EXPECT_EQ(v, out) << in;
    }
}

TEST(Rs520Steps, CalEcc8bitCodePacksFourZeroBitsThenR5ToR0) {
    struct Case {
        int reg, bit;   // a single register bit set
        int byte, at;   // where it lands
    };
    // The expected places follow from one bit stream, filled from the top of byte 0: bit b of
    // register r is at position s = 4 + 10 * (5 - r) + b, in byte s / 8 at bit 7 - s % 8. For
    // register 1, bit 9, s is 53, which gives byte 6, bit 2.
    const Case cases[] = {{5, 0, 0, 3}, {5, 3, 0, 0}, {5, 4, 1, 7}, {5, 9, 1, 2}, {4, 0, 1, 1}, {4, 1, 1, 0},
                          {4, 2, 2, 7}, {0, 2, 7, 7}, {0, 9, 7, 0}, {0, 0, 6, 1}, {1, 9, 6, 2}};
    for (const Case& c : cases) {
        uint32_t r[6] = {};
        r[c.reg] = 1u << c.bit;
        // Left uninitialised, so the checks below rely on cal_ecc8bit_code assigning all eight
        // words and not merely OR-ing bits into them.
        uint32_t bytes[8];
        cal_ecc8bit_code(bytes, r);
        for (int b = 0; b < 8; ++b) EXPECT_EQ(bytes[b], b == c.byte ? 1u << c.at : 0u) << c.reg << " " << c.bit << " " << b;
    }
    const uint32_t all[6] = {0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF};
    uint32_t bytes[8];
    cal_ecc8bit_code(bytes, all);
    EXPECT_EQ(bytes[0], 0x0Fu);  // the top four bits are always 0
    for (int b = 1; b < 8; ++b) EXPECT_EQ(bytes[b], 0xFFu);
}

// The encoder in its plain form, step by step on the field's tables: what
// the table-driven chunk code must equal.
Bytes PlainEcc520(const Rs520Field& f, const Bytes& src) {
    // These are exponents of alpha, not field elements: they are added to a logarithm before the
    // antilog lookup. The leading coefficient of x^6 is 1 and is not listed.
    static const uint32_t g[6] = {15, 976, 308, 603, 303, 966};
    Bytes dst(528);
    uint32_t r[6] = {};
    for (int n = 0; n < 520; n += 4) {
        for (int j = 0; j < 4; ++j) {
            // Each group of four bytes is reversed, so dst[0] is src[3]. The reordered data is
            // both what is encoded and what is left in the output.
            dst[n + j] = src[n + 3 - j];
            uint32_t symbol = 0;
            // The byte enters the 10-bit symbol bit-reversed and at the top: 0x01 becomes 0x200
            // and 0x80 becomes 0x004. Symbol bits 0 and 1 stay 0.
            for (int b = 0; b < 8; ++b) symbol |= ((dst[n + j] >> b) & 1u) << (9 - b);
            const uint32_t fb = symbol ^ r[5];
            // Going down from 5 lets each register read its neighbour's old value; going up would
            // carry one new value through all of them. The zero test is needed because log[0] is 0
            // and would pass for the logarithm of 1. The index reaches at most 1022 + 976 = 1998,
            // so the antilog table must extend past one period.
            for (int i = 5; i > 0; --i) r[i] = r[i - 1] ^ (fb == 0 ? 0 : f.antilog[f.log[fb] + g[i]]);
            r[0] = fb == 0 ? 0 : f.antilog[f.log[fb] + g[0]];
        }
    }
    uint32_t bytes[8];
    cal_ecc8bit_code(bytes, r);
    for (int b = 0; b < 8; ++b) dst[520 + b] = static_cast<uint8_t>(bytes[b]);
    return dst;
}

TEST_F(Rs520FieldTest, EccGenEccIsThePlainEncoder) {
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        Bytes src(520);
        for (auto& b : src) b = static_cast<uint8_t>(rng());
        // With all-zero data the feedback never leaves 0, so the parity is zero too; this code
        // adds no inversion.
        if (round == 0) std::fill(src.begin(), src.end(), 0x00);
        if (round == 1) std::fill(src.begin(), src.end(), 0xFF);
        Bytes dst(528, 0x5A);
        field.ecc_gen_ecc(src.data(), dst.data());
        EXPECT_EQ(dst, PlainEcc520(field, src)) << round;
        if (round == 0) {
            EXPECT_EQ(dst, Bytes(528, 0x00));
        }
        if (round == 1) {
            EXPECT_NE(Bytes(dst.begin() + 520, dst.end()), Bytes(8, 0x00));
        }
    }
}

// ---------------------------------------------------------------- row-parity helpers

TEST(RowParityHelpers, PowersParitiesAndLog2) {
    for (uint32_t k = 0; k <= 13; ++k) EXPECT_EQ(Power2(k), 1u << k);
    // The powers end at 2^13: an exponent of 14 gives 0, not 0x4000.
    EXPECT_EQ(Power2(14), 0u);
    // The result is the parity of a & b: 0x0F & 0x01 has one set bit and gives 1, 0xFF & 0x03 has
    // two and gives 0.
    const struct {
        uint8_t a, b, parity;
    } cases[] = {{0x0F, 0x01, 1}, {0xFF, 0x03, 0}, {0xAA, 0xFF, 0}, {0x80, 0xFF, 1}, {0x00, 0xFF, 0}, {0xFF, 0x00, 0}};
    for (const auto& c : cases) EXPECT_EQ(CalcBitWiseParity(c.a, c.b), c.parity) << int(c.a) << " " << int(c.b);
    // Despite its name, Log2 returns its argument unchanged, even for 0.
    for (uint32_t x : {0u, 1u, 512u, 0xFFFFFFFFu}) EXPECT_EQ(Log2(x), x);
}

TEST(RowParityHelpers, RowParityBitsAreTheLineParitiesOfTheCode) {
    std::mt19937 rng(21);
    for (int round = 0; round < 30; ++round) {
        Bytes sector(512);
        for (auto& b : sector) b = static_cast<uint8_t>(rng());
        if (round == 0) {
            std::fill(sector.begin(), sector.end(), 0x00);
            // With only row 0 odd, exactly one of the two parities for each k is 1, so mixing up
            // the true and false halves would show.
            sector[0] = 0x01;
        }
        uint8_t rows[512];
        // Each byte is reduced to its own parity first, because CalcRowParityBits works on one
        // parity value per row.
        for (int i = 0; i < 512; ++i) rows[i] = CalcBitWiseParity(sector[i], 0xFF);
        uint8_t out[4];
        ComputeECC_V1(sector.data(), out, 0);
        // The code is stored inverted, so it is flipped back and cut to 12 bits. Bits 3 to 11 are
        // the nine row parities, one for each index bit of 512 bytes; the low three bits are not
        // compared here.
        const uint32_t odd = ~(uint32_t{out[0]} << 8 | out[1]) & 0xFFF;
        const uint32_t even = ~(uint32_t{out[2]} << 8 | out[3]) & 0xFFF;
        for (uint32_t k = 0; k < 9; ++k) {
            EXPECT_EQ(CalcRowParityBits(rows, true, Power2(k)), (even >> (3 + k)) & 1) << round << " " << k;
            EXPECT_EQ(CalcRowParityBits(rows, false, Power2(k)), (odd >> (3 + k)) & 1) << round << " " << k;
        }
    }
    uint8_t ones[512];
    std::fill(ones, ones + 512, 1);
    // A run length of 0 must still return, with parity 0.
    EXPECT_EQ(CalcRowParityBits(ones, true, 0), 0);
    EXPECT_EQ(CalcRowParityBits(ones, true, 256), 0);  // 256 ones
    EXPECT_EQ(CalcRowParityBits(ones, false, 1024), 0);  // a run that starts past the sector
}

// ---------------------------------------------------------------- the BCH kit's helpers

TEST(BchKitHelpers, FieldArithmetic) {
    EXPECT_EQ(gfmul_explicit(2, 0x1000), 0x1Bu);  // x^13 = x^4 + x^3 + x + 1
    EXPECT_EQ(gfmul_explicit(0x1234, 1), 0x1234u);
    EXPECT_EQ(gfmul_explicit(0x1234, 0), 0u);
    EXPECT_EQ(alphapower_explicit(0), 1u);
    EXPECT_EQ(alphapower_explicit(13), 0x1Bu);
    // The non-zero elements of GF(2^13) form a cyclic group of order 8191, so exponents count
    // modulo 8191.
    EXPECT_EQ(alphapower_explicit(8191), 1u);
    EXPECT_EQ(alphapower_explicit(8191 + 13), 0x1Bu);
    EXPECT_EQ(gfpow_explicit(3, 2), gfmul_explicit(3, 3));
    EXPECT_EQ(gfpow_explicit(0, 0), 1u);
    EXPECT_EQ(gfpow_explicit(0, 5), 0u);
    std::mt19937 rng(13);
    for (int round = 0; round < 200; ++round) {
        // a is kept non-zero because reducing the exponent modulo 8191, as the reference loop
        // does, holds only for non-zero elements: 0 to the power 8191 is 0, not 1.
        const uint32_t a = 1 + rng() % 8191;
        const uint32_t e = rng() % 20000;
        uint32_t product = 1;
        for (uint32_t i = 0; i < e % 8191; ++i) product = gfmul_explicit(product, a);
        EXPECT_EQ(gfpow_explicit(a, e), product) << a << " " << e;
        EXPECT_EQ(gfpow_explicit(a, 8191), 1u);
    }
    // The builders share one signature and accept only degree 13; the other degrees tried return
    // -1.
    for (auto build : {make_gf_tables, make_gf_explicit, build_gf}) {
        EXPECT_EQ(build(13), 0);
        EXPECT_EQ(build(14), -1);
        EXPECT_EQ(build(0), -1);
    }
    codeparams cp;
    decparams dp;
    initialize_BCH(&cp, &dp);
    free_bch_encoder(&cp);
    free_gf_tables();
    // m is read after free_bch_encoder, which must therefore leave that field intact.
    EXPECT_EQ(cp.m, 13);
}

// g(x) = the product of (x + alpha^j) over the 104 roots alpha^j of the
// minimal polynomials of alpha, alpha^3, ..., alpha^15 (j in their cyclotomic
// cosets), multiplied out with the field helpers: its low coefficients are
// the kit's generator bytes.
TEST(BchKitHelpers, TheGeneratorMultipliedOutOfItsRoots) {
    std::vector<uint32_t> roots;
    for (uint32_t i = 1; i <= 15; i += 2) {
        uint32_t j = i;
        do {
            roots.push_back(j);
            // Doubling the exponent squares the root. From j = 1 the walk runs 1, 2, 4, ..., 4096
            // and returns to 1, giving 13 members; eight such cosets make the 104 roots.
            j = 2 * j % 8191;
        } while (j != i);
    }
    ASSERT_EQ(roots.size(), 104u);
    std::vector<uint32_t> g{1};  // g[n]: coefficient of x^n
    for (uint32_t j : roots) {
        const uint32_t a = alphapower_explicit(j);
        std::vector<uint32_t> next(g.size() + 1, 0);
        for (size_t n = 0; n < g.size(); ++n) {
            // Multiplying by (x + a) adds g shifted up one degree to g times a. Starting from {1}
            // with a = 2, the result is {2, 1}, which is x + 2.
            next[n + 1] ^= g[n];
            next[n] ^= gfmul_explicit(g[n], a);
        }
        g = next;
    }
    Bytes low(13, 0);
    for (unsigned n = 0; n < 104; ++n) {
        // The coefficients are field elements while multiplying, but must end as 0 or 1 because
        // the root set is closed under squaring. The assertion stops the test before a wrong value
        // is packed as a bit.
        ASSERT_LE(g[n], 1u) << n;
        // The highest degree comes first: x^103 goes to bit 7 of byte 0 and x^0 to bit 0 of byte
        // 12. The coefficient of x^104 has no place in the 13 bytes and is checked separately.
        if (g[n]) low[12 - n / 8] |= static_cast<uint8_t>(1u << (n % 8));
    }
    EXPECT_EQ(g[104], 1u);
    codeparams cp;
    decparams dp;
    initialize_BCH(&cp, &dp);
    EXPECT_EQ(low, Bytes(cp.generator, cp.generator + 13));
}

TEST(BchKitHelpers, ByteArrayXorAndShifts) {
    Bytes a = {0xFF, 0xFF, 0xFF};
    // The length counts bits. With 12, the second byte changes only in its upper half, 0xFF to
    // 0x0F, and the third is untouched.
    xor_chunks_n(a.data(), Bytes{0xAA, 0xFF, 0xFF}.data(), 12);
    EXPECT_EQ(a, (Bytes{0x55, 0x0F, 0xFF}));
    xor_chunks_n(a.data(), Bytes{0xFF, 0xFF, 0xFF}.data(), 0);
    EXPECT_EQ(a, (Bytes{0x55, 0x0F, 0xFF}));

    // The limited shift keeps three bytes and drops what leaves at the top. The growing one keeps
    // every bit in 3 + ceil(shift / 8) bytes: a shift of 30 gives seven, with the value shifted by
    // 6 in front of three zero bytes.
    const struct {
        uint32_t shift;
        Bytes limited;
        Bytes grown;
    } cases[] = {
        {0, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}},
        {4, {0x23, 0x45, 0x60}, {0x01, 0x23, 0x45, 0x60}},
        {8, {0x34, 0x56, 0x00}, {0x12, 0x34, 0x56, 0x00}},
        {12, {0x45, 0x60, 0x00}, {0x01, 0x23, 0x45, 0x60, 0x00}},
        {24, {0x00, 0x00, 0x00}, {0x12, 0x34, 0x56, 0x00, 0x00, 0x00}},
        {30, {0x00, 0x00, 0x00}, {0x04, 0x8D, 0x15, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes limited = {0x12, 0x34, 0x56};
        shift_chunkarray_left_limited(limited.data(), 3, c.shift);
        EXPECT_EQ(limited, c.limited) << c.shift;
        // The 0xEE fill shows up any output byte the shift fails to write, including the zeros at
        // the end.
        Bytes grown(3 + (c.shift + 7) / 8, 0xEE);
        shift_chunkarray_left(grown.data(), Bytes{0x12, 0x34, 0x56}.data(), 3, c.shift);
        EXPECT_EQ(grown, c.grown) << c.shift;
    }
}

TEST(BchKitHelpers, TheTwoReorderingsOfThe13ByteCode) {
    Bytes pairs = {1, 2, 3, 4, 5};
    // An incomplete group at the end stays as it is: the fifth byte here, and the last two of
    // eight for the groups of three below.
    Swap2BEdian(pairs.data(), 5);
    EXPECT_EQ(pairs, (Bytes{2, 1, 4, 3, 5}));
    Bytes triples = {1, 2, 3, 4, 5, 6, 7, 8};
    Swap3BEdian(triples.data(), 8);
    EXPECT_EQ(triples, (Bytes{3, 2, 1, 6, 5, 4, 7, 8}));
    // The code of "abc" and 512 zero bytes, which goes through both.
    Bytes message(515, 0x00);
    message[0] = 'a';
    message[1] = 'b';
    message[2] = 'c';
    uint8_t parity[13];
    Ecc_13B_BCH(message.data(), parity);
    EXPECT_EQ(Bytes(parity, parity + 13), (Bytes{0x7B, 0xC0, 0x07, 0xDB, 0x3E, 0x0E, 0x54, 0x52, 0x21, 0xB0, 0x7D, 0x73, 0x4D}));
}

// ---------------------------------------------------------------- the CRC-32 table

TEST(Crc32Table, EntriesAndTheDefiningFormOfTheCrc) {
    uint32_t table[256];
    crc32_init(table);
    for (uint32_t i = 0; i < 256; ++i) {
        // The index starts in the top byte and is divided out bit by bit, most significant first.
        // For i = 1 the set bit reaches bit 31 after seven steps, and the eighth replaces it with
        // the polynomial.
        uint32_t r = i << 24;
        for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? r << 1 ^ 0x04C11DB7u : r << 1;
        EXPECT_EQ(table[i], r) << i;
    }
    EXPECT_EQ(table[1], 0x04C11DB7u);
    std::mt19937 rng(17);
    for (uint32_t n : {4u, 5u, 11u, 512u, 2048u}) {
        Bytes buf(n);
        for (auto& b : buf) b = static_cast<uint8_t>(rng());
        // The first four bytes are loaded inverted, so n must be at least 4. For n = 4 the loop
        // below does not run, and the two inversions cancel to leave those bytes as a big-endian
        // word.
        uint32_t r = ~(uint32_t{buf[0]} << 24 | uint32_t{buf[1]} << 16 | uint32_t{buf[2]} << 8 | buf[3]);
        // Each new byte enters at the bottom while the table cancels the byte leaving at the top.
        // No zero bytes are appended after the data, so the last four bytes are never pushed out
        // through the table.
        for (uint32_t i = 4; i < n; ++i) r = table[r >> 24] ^ (r << 8 | buf[i]);
        EXPECT_EQ(calc_crc(buf.data(), n), ~r) << n;
    }
}

}  // namespace
}  // namespace ecctest
