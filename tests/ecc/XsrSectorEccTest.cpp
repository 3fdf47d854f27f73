// The XSR sector codes (QAF, ADI in both forms, ECC_GenM in both variants)
// against their known vectors, against the parities counted bit by bit and
// placed by an independent table, and for linearity.
#include <gtest/gtest.h>

#include <string>

#include "BitSums.h"
#include "ecc/Hamming512.h"
#include "ecc/XsrSectorEcc.h"

namespace {

using bitsums::Bytes;
using bitsums::Filled;
using bitsums::Sums;

constexpr size_t kSector = 512;

enum class Code { kQaf, kAdi8, kAdi16, kGenM8, kGenM16 };
// The loops over all codes run from this list, so a new enumerator is tested only once it is added
// here as well as to Encode and Reference.
constexpr Code kCodes[] = {Code::kQaf, Code::kAdi8, Code::kAdi16, Code::kGenM8, Code::kGenM16};

Bytes Encode(Code c, const Bytes& d) {
    // The 0x5A fill makes an output byte that the encoder leaves unwritten show up against the
    // reference. The buffer has exactly the code's length: four bytes for QAF, three for the
    // others.
    Bytes out(c == Code::kQaf ? 4 : 3, 0x5A);
    switch (c) {
        case Code::kQaf: xsr::QafSectorEcc(d.data(), out.data()); break;
        case Code::kAdi8: xsr::AdiSectorEcc(d.data(), out.data(), 1); break;
        case Code::kAdi16: xsr::AdiSectorEcc(d.data(), out.data(), 2); break;
        // ECC_GenM takes the output first and the data second, the reverse of the two xsr
        // functions.
        case Code::kGenM8: ECC_GenM(out.data(), d.data(), BW_X08); break;
        case Code::kGenM16: ECC_GenM(out.data(), d.data(), 0); break;
    }
    return out;
}

// Reference: each output bit named as text ("L31", "B20", "T", "1", "0"),
// bit 7 first, its parity counted bit by bit and complemented.
Bytes Reference(Code c, const Bytes& d) {
    // In a name the first digit is the index bit and the second its value: L31 is the line parity
    // of bytes whose index has bit 3 set, B20 the column parity of bit positions 0 to 3. The GenM
    // tables hold the pairs of L1 and L0 in the opposite order to the other pairs.
    static const std::vector<std::vector<std::string>> qaf = {
        {"L31", "L30", "L21", "L20", "L11", "L10", "L01", "L00"},
        {"L71", "L70", "L61", "L60", "L51", "L50", "L41", "L40"},
        {"B21", "B20", "B11", "B10", "B01", "B00", "L81", "L80"},
        {"1", "T", "1", "T", "0", "0", "0", "0"}};
    static const std::vector<std::vector<std::string>> adi8 = {
        {"L51", "L50", "L41", "L40", "L31", "L30", "L21", "L20"},
        {"B01", "B00", "L81", "L80", "L71", "L70", "L61", "L60"},
        {"L11", "L10", "L01", "L00", "B21", "B20", "B11", "B10"}};
    static const std::vector<std::vector<std::string>> adi16 = {
        {"L61", "L60", "L51", "L50", "L41", "L40", "L31", "L30"},
        {"B11", "B10", "B01", "B00", "L81", "L80", "L71", "L70"},
        {"L21", "L20", "L11", "L10", "L01", "L00", "B21", "B20"}};
    static const std::vector<std::vector<std::string>> genm8 = {
        {"L31", "L30", "L21", "L20", "L10", "L11", "L00", "L01"},
        {"L71", "L70", "L61", "L60", "L51", "L50", "L41", "L40"},
        {"B21", "B20", "B11", "B10", "B01", "B00", "L81", "L80"}};
    static const std::vector<std::vector<std::string>> genm16 = {
        {"L41", "L40", "L31", "L30", "L21", "L20", "L10", "L11"},
        {"L81", "L80", "L71", "L70", "L61", "L60", "L51", "L50"},
        {"L00", "L01", "B21", "B20", "B11", "B10", "B01", "B00"}};
    // The last branch catches whatever is not named before it, so a further code needs its own
    // branch or it would be compared with the genm16 table.
    const auto& table = c == Code::kQaf ? qaf : c == Code::kAdi8 ? adi8 : c == Code::kAdi16 ? adi16
                        : c == Code::kGenM8 ? genm8 : genm16;
    const Sums s = bitsums::ByteSums(d.data(), kSector);
    // Bk1: positions with bit k of the position set.
    auto column = [&](unsigned k, unsigned v) {
        // The mask selects bit positions within a byte: k = 0, v = 1 gives 0xAA, and k = 2, v = 0
        // gives 0x0F.
        uint32_t mask = 0;
        for (unsigned j = 0; j < 8; ++j)
            if (((j >> k) & 1u) == v) mask |= 1u << j;
        return s.Column(mask);
    };
    Bytes out;
    for (const auto& row : table) {
        unsigned byte = 0;
        for (const std::string& name : row) {
            // T is the complemented parity of the whole sector, obtained by joining the two halves
            // that index bit 0 separates. It is 1 for zero data, which makes the last QAF byte
            // 0xF0, and 0 after a single set bit, which makes it 0xA0.
            unsigned bit;
            if (name == "1") bit = 1;
            else if (name == "0") bit = 0;
            else if (name == "T") bit = (s.Line(0, 0) ^ s.Line(0, 1)) ^ 1u;
            else {
                const unsigned k = static_cast<unsigned>(name[1] - '0'), v = static_cast<unsigned>(name[2] - '0');
                bit = (name[0] == 'L' ? s.Line(k, v) : column(k, v)) ^ 1u;
            }
            // Shifting before adding puts the first name of a row in bit 7; each row has eight
            // names, so the value fits a byte.
            byte = byte << 1 | bit;
        }
        out.push_back(static_cast<uint8_t>(byte));
    }
    return out;
}

TEST(XsrSectorEccTest, KnownVectors) {
    const Bytes zeros = Filled(kSector, 0x00), erased = Filled(kSector, 0xFF);
    const Bytes one = Filled(kSector, 0x00, {{0, 0x01}});
    EXPECT_EQ(Encode(Code::kQaf, zeros), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Encode(Code::kQaf, erased), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Encode(Code::kQaf, one), (Bytes{0xAA, 0xAA, 0xAA, 0xA0}));
    for (Code c : {Code::kAdi8, Code::kAdi16, Code::kGenM8, Code::kGenM16}) {
        EXPECT_EQ(Encode(c, zeros), (Bytes{0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(Encode(c, erased), (Bytes{0xFF, 0xFF, 0xFF}));
    }
    // Byte 0 bit 0: every L?0 and B?0 parity is 1, stored 0.
    EXPECT_EQ(Encode(Code::kAdi8, one), (Bytes{0xAA, 0xAA, 0xAA}));
    // The swapped L1 and L0 pairs turn the low half of the first byte from 1010 into 0101, hence
    // 0xA5. In the x16 layout just L1 falls into that byte, giving 0xA9, and L0 opens the last
    // one, giving 0x6A.
    EXPECT_EQ(Encode(Code::kGenM8, one), (Bytes{0xA5, 0xAA, 0xAA}));
    EXPECT_EQ(Encode(Code::kGenM16, one), (Bytes{0xA9, 0xAA, 0x6A}));
}

TEST(XsrSectorEccTest, MatchesBitwiseParities) {
    for (Code c : kCodes) {
        auto check = [c](const Bytes& d) { ASSERT_EQ(Encode(c, d), Reference(c, d)); };
        bitsums::ForSingleBits(kSector, check);
        bitsums::ForRandom(kSector, 200, check);
    }
}

TEST(XsrSectorEccTest, IsLinearAndMovesOneBitOfEachPair) {
    for (Code c : kCodes) bitsums::ExpectLinear(kSector, 100, [c](const Bytes& d) { return Encode(c, d); });
    // One flipped data bit changes 12 parities (9 L pairs, 3 B pairs), the QAF code also both T bits.
    std::mt19937 rng(9);
    // The base content does not matter for the count: a flipped bit toggles the same parities
    // whatever the other bits hold. The fixed seed keeps a failure repeatable.
    const Bytes base = bitsums::Random(rng, kSector);
    Bytes flipped = base;
    flipped[300] ^= 0x10;
    for (Code c : kCodes) {
        const Bytes diff = bitsums::Xor(Encode(c, base), Encode(c, flipped));
        unsigned bits = 0;
        for (uint8_t b : diff) bits += static_cast<unsigned>(__builtin_popcount(b));
        EXPECT_EQ(bits, c == Code::kQaf ? 14u : 12u);
    }
}

TEST(XsrSectorEccTest, QafStartsWithTheInvertedThreeByteCode) {
    bitsums::ForRandom(kSector, 50, [](const Bytes& d) {
        Bytes s(3);
        EccGen_S(d.data(), s.data());
        const Bytes qaf = Encode(Code::kQaf, d);
        // The fourth QAF byte is left out because it holds constants and T, while the first three
        // carry all 24 line and column parities.
        ASSERT_EQ(Bytes(qaf.begin(), qaf.begin() + 3), s);
    });
}

}  // namespace
