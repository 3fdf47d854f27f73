// Reed-Solomon encoders: the vectors they are known by, libfec's general
// encoder with the parameters of each code on random messages, and linearity.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CodecCases.h"
#include "ecc/NfcReedSolomon.h"
#include "ecc/ReedSolomon512.h"
#include "ecc/ReedSolomon520.h"
#include "ecc/ReedSolomonChunk528.h"
#include "platform/ose.h"
#include "sim/kernel/SimKernel.h"

extern "C" {
#include <fec.h>
}

namespace ecctest {
namespace {

// libfec: data[0] is the highest-degree coefficient, parity[0] the highest
// parity coefficient; the generator roots are alpha^(fcr + i), i < nroots.
class FecCode {
public:
    // The last libfec argument is the padding that shortens the code: the full length 2^symsize -
    // 1 less parity and data symbols. For 9-bit symbols, 8 roots and 462 data symbols that is 511
    // - 8 - 462 = 41.
    FecCode(int symsize, int gfpoly, int fcr, int nroots, int dataSymbols)
        : m_rs(init_rs_int(symsize, gfpoly, fcr, 1, nroots, (1 << symsize) - 1 - nroots - dataSymbols)),
          m_nroots(nroots) {}
    ~FecCode() { free_rs_int(m_rs); }
    // The object owns the libfec handle and frees it in the destructor, so a copy would free it
    // twice.
    FecCode(const FecCode&) = delete;
    FecCode& operator=(const FecCode&) = delete;
    // The vector must hold exactly the dataSymbols given to the constructor, since libfec takes
    // the length from the handle and not from the call. Passing by value gives it a writable copy.
    std::vector<unsigned> Encode(std::vector<unsigned> data) const {
        std::vector<unsigned> parity(m_nroots);
        encode_rs_int(m_rs, data.data(), parity.data());
        return parity;
    }

private:
    void* m_rs;
    int m_nroots;
};

// ---- The NFC code over GF(2^9): 9-bit symbols cut from the inverted stream ----

Bytes NfcByFec(const uint8_t* message, bool withByte519) {
    static const FecCode fec(9, 0x211, 1, 8, 462);
    // Bits are numbered from the lowest bit of byte 0. The 462 symbols need 4158 bits but 519
    // bytes give 4152, so the last six come from bits 0 to 5 of byte 519 or are zero. Byte 519 is
    // not read unless withByte519 is set.
    auto streamBit = [&](int i) -> unsigned {
        if (i < 8 * 519) return ((~message[i / 8]) >> (i % 8)) & 1;
        return withByte519 ? ((~message[519]) >> (i - 8 * 519)) & 1 : 0;
    };
    std::vector<unsigned> symbols(462);
    for (int k = 0; k < 462; ++k) {
        for (int b = 0; b < 9; ++b) symbols[k] |= streamBit(9 * k + b) << b;
    }
    const std::vector<unsigned> parity = fec.Encode(symbols);  // R7 .. R0
    Bytes out(9, 0);
    // Eight 9-bit parities fill the 9 bytes exactly, R7 in the lowest bits.
    for (int j = 0; j < 8; ++j) {
        for (int b = 0; b < 9; ++b) {
            const int bit = 9 * j + b;
            out[bit / 8] |= ((parity[j] >> b) & 1) << (bit % 8);
        }
    }
    // Inverting again undoes the inversion of the input: an erased message becomes all-zero
    // symbols, its parity is zero, and the stored bytes are 0xFF.
    for (auto& b : out) b = static_cast<uint8_t>(~b);
    return out;
}

// ---- GF(2^10), 6 roots from alpha^0: bit-reversed bytes of reversed groups ----

Bytes Rs520ByFec(const uint8_t* src) {
    static const FecCode fec(10, 0x409, 0, 6, 520);
    std::vector<unsigned> symbols(520);
    for (int i = 0; i < 520; ++i) {
        // The index runs backwards inside each group of four: 0, 1, 2, 3 read bytes 3, 2, 1, 0,
        // and 4 reads byte 7.
        const uint8_t byte = src[(i & ~3) + 3 - (i & 3)];
        // The reversed byte sits in the upper eight bits of the symbol, leaving bits 0 and 1 zero:
        // 0x01 becomes 0x200 and 0x80 becomes 0x004.
        for (int k = 0; k < 8; ++k) symbols[i] |= ((byte >> k) & 1u) << (9 - k);
    }
    const std::vector<unsigned> parity = fec.Encode(symbols);  // R5 .. R0
    Bytes out(8, 0);
    int bit = 4;  // behind 4 zero bits, most significant bit first
    for (unsigned p : parity) {
        // Each symbol goes out lowest bit first, while bytes are filled from the top. Four zero
        // bits and 6 * 10 parity bits make exactly 8 bytes.
        for (int b = 0; b < 10; ++b, ++bit) out[bit / 8] |= ((p >> b) & 1) << (7 - bit % 8);
    }
    return out;
}

// ---- GF(2^10), 8 roots from alpha^1: byte values as symbols ----

Bytes Rs512ByFec(const uint8_t* data) {
    static const FecCode fec(10, 0x409, 1, 8, 512);
    const std::vector<unsigned> parity = fec.Encode(std::vector<unsigned>(data, data + 512));  // P7 .. P0
    Bytes out(10, 0);
    for (int k = 0; k < 8; ++k) {
        for (int i = 0; i < 10; ++i) {
            const int bit = 10 * k + i;
            // libfec returns P7 first, but the stored form starts with P0, hence the index 7 - k.
            // P0 fills byte 0 and the two lowest bits of byte 1.
            out[bit / 8] |= ((parity[7 - k] >> i) & 1) << (bit % 8);
        }
    }
    return out;
}

// ---- The same code over a 528-byte chunk: 518 byte symbols in swapped pairs ----

Bytes RsChunkByFec(const uint8_t* message) {
    static const FecCode fec(10, 0x409, 1, 8, 518);
    std::vector<unsigned> symbols(518);
    // The 518 symbols are 512 data bytes and the 6 spare bytes behind them. Their number is even,
    // so i ^ 1 stays inside the message up to i = 517.
    for (int i = 0; i < 518; ++i) symbols[i] = message[i ^ 1];
    const std::vector<unsigned> parity = fec.Encode(symbols);  // P7 .. P0
    std::vector<int> bits;
    for (unsigned p : parity)
        for (int b = 9; b >= 0; --b) bits.push_back((p >> b) & 1);
    Bytes out;
    // The 80 parity bits form five 16-bit words, first bit on top, each stored low byte first. The
    // top eight bits of P7 therefore end up in byte 1, not byte 0.
    for (int w = 0; w < 5; ++w) {
        unsigned word = 0;
        for (int b = 0; b < 16; ++b) word = word << 1 | bits[16 * w + b];
        out.push_back(static_cast<uint8_t>(word));
        out.push_back(static_cast<uint8_t>(word >> 8));
    }
    return out;
}

}  // namespace

// The function stands between two unnamed namespaces to keep external linkage, so other test
// sources can call it. Each entry pairs an encoder with its libfec reference, and both must return
// just the parity bytes for a message of the stated length.
std::vector<Codec> ReedSolomonCodecs() {
    return {
        {"NfcCalcEcc", 519,
         [](const Bytes& m) {
             // calc_ecc writes its parity at offset 7 of a 16-byte spare, so the first seven bytes
             // are cut off before the comparison.
             Bytes spare(16);
             calc_ecc(m.data(), spare.data());
             return Bytes(spare.begin() + 7, spare.end());
         },
         [](const Bytes& m) { return NfcByFec(m.data(), false); }},
        {"NfcImx35", 520,
         [](const Bytes& m) {
             Bytes out(9);
             ComputeNFC_ECC_IMX35(m.data(), out.data(), 0);
             return out;
         },
         [](const Bytes& m) { return NfcByFec(m.data(), true); }},
        {"Rs520", 520,
         [](const Bytes& m) {
             // The encoder fills a whole 528-byte chunk, reordered data first; only the 8 bytes
             // from offset 520 are parity.
             Bytes chunk(528);
             shm_gen_ecc520(m.data(), chunk.data());
             return Bytes(chunk.begin() + 520, chunk.end());
         },
         [](const Bytes& m) { return Rs520ByFec(m.data()); }},
        {"Rs512", 512,
         [](const Bytes& m) {
             Bytes parity(10);
             ReedSolomon512Parity(m.data(), parity.data());
             return parity;
         },
         [](const Bytes& m) { return Rs512ByFec(m.data()); }},
        {"RsChunk528", 518,
         [](const Bytes& m) {
             Bytes spare(m.begin() + 512, m.end());
             // The six protected spare bytes come from the end of the message. The other ten are
             // preset to 0xEE, so parity bytes that were not written stand out.
             spare.resize(16, 0xEE);
             ReedSolomonChunkParity(m.data(), spare.data());
             return Bytes(spare.begin() + 6, spare.end());
         },
         [](const Bytes& m) { return RsChunkByFec(m.data()); }},
    };
}

namespace {

// ---- Known vectors and edge cases, per codec ----

TEST(ReedSolomonChunk528, ZeroDataWithErasedSpareBytes) {
    const Bytes data(512, 0x00);
    Bytes spare(16, 0xFF);
    ReedSolomonChunkParity(data.data(), spare.data());
    EXPECT_EQ(spare, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x83, 0x5D, 0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA}));
}

TEST(NfcReedSolomon, ErasedSectorGivesErasedParity) {
    const Bytes erased(520, 0xFF);
    Bytes spare(16, 0x00);
    // Distinct values in the first seven spare bytes show that calc_ecc leaves them alone, and the
    // zero preset behind them shows that the 0xFF parity is really written.
    for (int i = 0; i < 7; ++i) spare[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_EQ(calc_ecc(erased.data(), spare.data()), 0);
    EXPECT_EQ(Bytes(spare.begin() + 7, spare.end()), Bytes(9, 0xFF));
    EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 7), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}));
    Bytes out(9, 0);
    EXPECT_EQ(ComputeNFC_ECC_IMX35(erased.data(), out.data(), 0), 0);
    EXPECT_EQ(out, Bytes(9, 0xFF));
}

TEST(NfcReedSolomon, FirstSymbolAloneIsTheParityOfXTo469) {
    // Symbol 0 = 1 stands for x^(461 + 8); its parity is that of libfec's
    // single leading symbol, and differs from the erased one.
    Bytes m(519, 0xFF);
    // The stream is inverted, so clearing bit 0 in an erased message sets the lowest bit of symbol
    // 0 and nothing else.
    m[0] = 0xFE;
    Bytes spare(16);
    calc_ecc(m.data(), spare.data());
    const Bytes parity(spare.begin() + 7, spare.end());
    EXPECT_EQ(parity, NfcByFec(m.data(), false));
    EXPECT_NE(parity, Bytes(9, 0xFF));
}

TEST(NfcReedSolomon, ByteAfterTheMessage) {
    std::mt19937 rng(41);
    Bytes m = RandomBytes(rng, 520);
    struct Case {
        const char* name;
        uint8_t flip;
        bool imx35Changes;
    };
    // Byte 519 starts at stream bit 4152 and the last symbol ends at 4157, so bits 0 to 5 count
    // for the i.MX35 variant and bits 6 and 7 fall outside the code.
    const Case cases[] = {{"bit 0", 0x01, true}, {"bit 5", 0x20, true}, {"bits 6 and 7", 0xC0, false}};
    Bytes base25(9), base35(9), spare(16);
    ComputeNFC_ECC_IMX25(m.data(), base25.data(), 0);
    ComputeNFC_ECC_IMX35(m.data(), base35.data(), 0);
    calc_ecc(m.data(), spare.data());
    const Bytes baseCalc(spare.begin() + 7, spare.end());
    // The i.MX25 variant must agree with calc_ecc, which is why neither may react to any of the
    // flips below.
    EXPECT_EQ(base25, baseCalc);
    for (const auto& c : cases) {
        Bytes changed = m;
        changed[519] ^= c.flip;
        Bytes out25(9), out35(9);
        ComputeNFC_ECC_IMX25(changed.data(), out25.data(), 0);
        ComputeNFC_ECC_IMX35(changed.data(), out35.data(), 0);
        calc_ecc(changed.data(), spare.data());
        EXPECT_EQ(out25, base25) << c.name;
        EXPECT_EQ(Bytes(spare.begin() + 7, spare.end()), baseCalc) << c.name;
        EXPECT_EQ(out35 != base35, c.imx35Changes) << c.name;
    }
}

TEST(NfcReedSolomon, CalcEccReadsNoByteAfterTheMessage) {
    // The message ends the buffer: a read past it is caught by the sanitizer build.
    std::mt19937 rng(43);
    const Bytes m = RandomBytes(rng, 519);
    Bytes spare(16);
    calc_ecc(m.data(), spare.data());
    EXPECT_EQ(Bytes(spare.begin() + 7, spare.end()), NfcByFec(m.data(), false));
}

TEST(NfcReedSolomon, OffsetSelectsTheSector) {
    std::mt19937 rng(47);
    // Two sectors of 528 bytes: the random first one would give another parity if the offset were
    // ignored.
    const Bytes page = RandomBytes(rng, 1056);
    Bytes out25(9), out35(9);
    ComputeNFC_ECC_IMX25(page.data(), out25.data(), 528);
    ComputeNFC_ECC_IMX35(page.data(), out35.data(), 528);
    EXPECT_EQ(out25, NfcByFec(page.data() + 528, false));
    EXPECT_EQ(out35, NfcByFec(page.data() + 528, true));
}

TEST(NfcReedSolomon, Imx25PrintsTheParity) {
    sim::SimClock clock;
    sim::SimKernel kernel(clock);
    ose::InstallKernel(&kernel);
    const Bytes erased(519, 0xFF);
    Bytes out(9);
    ComputeNFC_ECC_IMX25(erased.data(), out.data(), 0);
    // The kernel is a local object, so it is uninstalled before it goes out of scope; otherwise
    // later tests could reach a destroyed one.
    ose::InstallKernel(nullptr);
    EXPECT_EQ(kernel.DebugText(), "ECC : FF FF FF FF FF FF FF FF FF \n");
}

TEST(ReedSolomon520, KnownVectors) {
    struct Case {
        const char* name;
        uint8_t fill;
        bool zeroParity;
    };
    for (const Case& c : {Case{"zeros", 0x00, true}, Case{"ones", 0xFF, false}}) {
        const Bytes src(520, c.fill);
        Bytes dst(528, 0x5A);
        shm_gen_ecc520(src.data(), dst.data());
        // With a constant fill the reversal inside the groups cannot be seen, so the copied data
        // equals the source directly.
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 520), src) << c.name;
        EXPECT_EQ(Bytes(dst.begin() + 520, dst.end()) == Bytes(8, 0), c.zeroParity) << c.name;
    }
}

TEST(ReedSolomon520, GroupsAreReversedAndTopBitsClear) {
    std::mt19937 rng(53);
    for (int n = 0; n < 20; ++n) {
        const Bytes src = RandomBytes(rng, 520);
        Bytes dst(528);
        shm_gen_ecc520(src.data(), dst.data());
        for (int i = 0; i < 520; ++i) ASSERT_EQ(dst[i], src[(i & ~3) + 3 - (i & 3)]) << i;
        // The 60 parity bits are placed at the end of 64, which leaves the top four bits of the
        // first parity byte zero.
        EXPECT_EQ(dst[520] & 0xF0, 0);
    }
}

TEST(ReedSolomon512, FieldAndGenerator) {
    const BinaryGaloisField field(10);
    EXPECT_EQ(field.PrimitivePolynomial(), 0x409u);
    EXPECT_EQ(BinaryGaloisField::Order(0x409), 10u);
    EXPECT_EQ(BinaryGaloisField::Order(0), 0u);
    EXPECT_EQ(BinaryGaloisField::Order(1), 0u);
    EXPECT_EQ(BinaryGaloisField::Order(0x80000000u), 31u);
    // The nonzero elements of GF(2^10) repeat after 2^10 - 1 = 1023 powers, so alpha^1023 is 1
    // again.
    EXPECT_EQ(field.AlphaFromIndex(1023), 1u);
    EXPECT_EQ(field.AlphaFromIndex(10), 9u);  // x^10 = x^3 + 1
    // 0x200 is alpha^9 and 2 is alpha, so the product is alpha^10, the same 9 as above.
    EXPECT_EQ(field.Multiply(0x200, 2), 9u);
    // Zero has no logarithm; this pins the value returned in its place.
    EXPECT_EQ(field.Log(0), 1u);
    const BinaryGaloisField copy(field);
    EXPECT_EQ(copy.AlphaFromIndex(700), field.AlphaFromIndex(700));

    const ReedSolomonCode code;
    EXPECT_EQ(code.n, 520u);
    EXPECT_EQ(code.k, 512u);
    EXPECT_EQ(code.t, 4u);
    EXPECT_EQ(code.generator[8], 1u);
    // The constant term is the product of the roots alpha^1 to alpha^8, whose exponents add up to
    // 36. Signs do not matter in characteristic 2.
    EXPECT_EQ(code.generator[0], field.AlphaFromIndex(36));  // alpha^(1 + 2 + ... + 8)
}

TEST(ReedSolomon512, KnownVectorsAndCheck) {
    const Bytes zeros(512, 0);
    // The 0x33 preset proves that the zero parity is written and not merely left over.
    Bytes parity(10, 0x33);
    ReedSolomon512Parity(zeros.data(), parity.data());
    EXPECT_EQ(parity, Bytes(10, 0));

    std::mt19937 rng(59);
    const Bytes data = RandomBytes(rng, 512);
    ReedSolomon512Parity(data.data(), parity.data());
    EXPECT_TRUE(ReedSolomon512Check(data.data(), parity.data()));
    // Steps of 7 try 12 of the 80 parity bits, 0 to 77, and still reach all ten bytes and all
    // eight 10-bit symbols.
    for (int bit = 0; bit < 80; bit += 7) {
        // Each round damages a fresh copy, so exactly one bit is wrong at a time.
        Bytes stored = parity;
        stored[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        EXPECT_FALSE(ReedSolomon512Check(data.data(), stored.data())) << bit;
    }
}

}  // namespace
}  // namespace ecctest
