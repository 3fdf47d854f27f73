// Binary BCH encoders: the vectors they are known by, a bit-serial reference
// with the generator built from minimal polynomials, and linearity.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BchReference.h"
#include "CodecCases.h"
#include "ecc/BchGf201B.h"
#include "ecc/BchM13T4.h"
#include "ecc/BchM13T4Chunk.h"
#include "ecc/BchM13T8.h"
#include "ecc/BchM14T4.h"
#include "ecc/Imx28Bch.h"
#include "ecc/Imx51Bch.h"
#include "ecc/Monahans_BCH.h"
#include "ecc/MtkSectorBch.h"

namespace ecctest {
namespace {

using bchref::AppendLsbFirst;
using bchref::AppendMsbFirst;
using bchref::Poly;

// Generators as the codecs define them, against the definition.
struct GeneratorCase {
    const char* name;
    unsigned m;
    // Includes the x^m term: 0x25AF has bit 13 set for m = 13. Generator needs it there, because
    // its XOR with poly is what brings an overflowing power back below x^m.
    uint32_t poly;
    unsigned t;
    // Equals m * t in each case below (13 * 4 = 52, 15 * 16 = 240), since the t odd roots then
    // have separate minimal polynomials of degree m.
    unsigned degree;
    uint64_t mask;  // degree below 64: all coefficients; 0: not a 64-bit mask
};

// Checks the reference as much as the codecs: the division references further down rest on the
// same Generator function, so its results are first pinned to fixed coefficients.
TEST(BchGenerator, EqualsProductOfMinimalPolynomials) {
    const GeneratorCase cases[] = {
        {"m13 t4 reflected", 13, 0x25AF, 4, 52, 0x1000061B19E2E9},
        {"m13 t4 bit-parallel", 13, 0x2E91, 4, 52, 0x1381A10BDA2D8F},
        {"m14 t4", 14, 0x5803, 4, 56, 0x1B98B3A06375B75},
        {"m13 t8", 13, 0x201B, 8, 104, 0},
        {"m13 t4 i.MX51", 13, 0x201B, 4, 52, ecc::kBch201BT4Generator},
        {"m15 t16", 15, 0x8003, 16, 240, 0},
    };
    for (const auto& c : cases) {
        const Poly g = bchref::Generator(c.m, c.poly, c.t);
        // A polynomial of degree d has d + 1 coefficients. Generator returns an empty one if a
        // coefficient falls outside 0 and 1, and the ASSERT then stops the test before the
        // indexing below.
        ASSERT_EQ(g.size(), c.degree + 1) << c.name;
        // Mask shifts a 64-bit value by the degree, so it must not be called for the codes of
        // degree 104 and 240.
        if (c.mask != 0) {
            EXPECT_EQ(bchref::Mask(g), c.mask) << c.name;
        }
    }
    // The 13 generator bytes of the t = 8 code: x^103 in bit 7 of the first.
    const Poly g8 = bchref::Generator(13, 0x201B, 8);
    const uint8_t expected[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
    for (int i = 0; i < 13; ++i) {
        uint8_t byte = 0;
        // i = 0, k = 0 takes x^103 and i = 12, k = 7 takes x^0; the leading x^104 has no place in
        // the 13 bytes. The first byte 0x15 thus stands for x^100 + x^98 + x^96.
        for (int k = 0; k < 8; ++k) byte |= g8[103 - 8 * i - k] << (7 - k);
        EXPECT_EQ(byte, expected[i]) << i;
    }
    // The boot-ROM code's class builds the same generator in log form.
    static const BCH bch;
    const Poly g16 = bchref::Generator(15, 0x8003, 16);
    // The loop runs to 240 inclusive, so the leading coefficient is compared too.
    for (int n = 0; n <= 240; ++n) EXPECT_EQ(bch.generator()[n], g16[n]) << n;
}

// ---- Encoders and their references, for the random and linearity cases ----

Bytes PackMsbFirst(const Poly& r, size_t bytes, int topDegree) {
    Bytes out(bytes, 0);
    for (size_t i = 0; i < bytes; ++i) {
        for (int k = 0; k < 8; ++k) {
            // Degrees below zero are padding and leave their bits 0. With topDegree 51 and 8
            // bytes, byte 6 takes x^3 to x^0 in its high half, and its low half and byte 7 stay 0;
            // with 55 and 7 bytes nothing is left over.
            const int n = topDegree - static_cast<int>(8 * i) - k;
            if (n >= 0) out[i] |= r[n] << (7 - k);
        }
    }
    return out;
}

}  // namespace

// Each entry holds a name, a message length, the codec under test and a reference that must give
// the same bytes. The references share one division and differ in the order in which message bits
// enter and remainder bits are stored. The function stands outside the unnamed namespaces, so
// other source files can link to it.
std::vector<Codec> BchCodecs() {
    std::vector<Codec> codecs;
    codecs.push_back({"BootRom", 2080,
                      [](const Bytes& m) {
                          Bytes out(30);
                          CalBootRomEcc(m.data(), out.data());
                          return out;
                      },
                      [](const Bytes& m) {
                          // Static, so the generator is built on the first call only; building it
                          // walks the 32767 nonzero elements of the field.
                          static const Poly g = bchref::Generator(15, 0x8003, 16);
                          std::vector<uint8_t> bits;
                          for (uint8_t b : m) AppendLsbFirst(bits, b);
                          const Poly r = bchref::Remainder(bits, g);
                          Bytes out(30, 0);
                          for (int j = 0; j < 30; ++j) {
                              // Lowest degree first, from the top bit down: x^0 lands in bit 7 of
                              // byte 0 and x^239 in bit 0 of byte 29.
                              for (int k = 0; k < 8; ++k) out[j] |= r[8 * j + k] << (7 - k);
                          }
                          return out;
                      }});
    codecs.push_back({"Chunk528", 528,
                      [](const Bytes& m) {
                          uint32_t p[2];
                          CalculateParity(m.data(), 528, p);
                          Bytes out(8);
                          // Shifting the words out low byte first makes the comparison independent
                          // of the host's byte order.
                          for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(p[0] >> (8 * i));
                          for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(p[1] >> (8 * i));
                          return out;
                      },
                      [](const Bytes& m) {
                          static const Poly g = bchref::Generator(13, 0x25AF, 4);
                          std::vector<uint8_t> bits;
                          for (uint8_t b : m) AppendLsbFirst(bits, b);
                          const Poly r = bchref::Remainder(bits, g);
                          uint64_t s = 0;  // bit k = coefficient of x^(51 - k)
                          // x^51 goes to bit 0 of byte 0 and x^0 to bit 3 of byte 6. Bits 52 to 63
                          // stay 0, so the codec has to clear the top 12 bits of its second word
                          // to match.
                          for (int k = 0; k < 52; ++k) s |= uint64_t{r[51 - k]} << k;
                          Bytes out(8);
                          for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(s >> (8 * i));
                          return out;
                      }});
    codecs.push_back({"BitParallelM13", 512,
                      [](const Bytes& m) {
                          // The fill is neither zero nor parity: the reference ends in 12 zero
                          // bits, so an encoder that left its last bytes unwritten would differ.
                          Bytes out(8, 0xAA);
                          BCH_4bits_m13(m.data(), out.data(), 512, 8);
                          return out;
                      },
                      [](const Bytes& m) {
                          static const Poly g = bchref::Generator(13, 0x2E91, 4);
                          std::vector<uint8_t> bits;
                          for (uint8_t b : m) AppendMsbFirst(bits, b);
                          return PackMsbFirst(bchref::Remainder(bits, g), 8, 51);
                      }});
    codecs.push_back({"BitSerialM14", 512,
                      [](const Bytes& m) {
                          Bytes spare(16, 0x5A);
                          CalculateSpareData(m.data(), spare.data(), 512);
                          // The parity fills bytes 9 to 15 of the 16-byte spare group; the first
                          // nine bytes are not compared here.
                          return Bytes(spare.begin() + 9, spare.end());
                      },
                      [](const Bytes& m) {
                          static const Poly g = bchref::Generator(14, 0x5803, 4);
                          std::vector<uint8_t> bits;
                          for (uint8_t b : m) AppendMsbFirst(bits, b);
                          // The code covers nine more bytes after the sector, taken as 0xFF
                          // whatever the spare holds (0x5A in the call above). The message is
                          // therefore 521 bytes, or 4168 bits.
                          for (int i = 0; i < 9; ++i) AppendMsbFirst(bits, 0xFF);
                          return PackMsbFirst(bchref::Remainder(bits, g), 7, 55);
                      }});
    codecs.push_back({"Kit13Byte", 512,
                      [](const Bytes& m) {
                          codeparams cp;
                          decparams dp;
                          // Must run before bch_compute_checks, which works from cp; nothing else
                          // here gives cp its contents.
                          initialize_BCH(&cp, &dp);
                          Bytes out(13);
                          bch_compute_checks(&cp, m.data(), out.data());
                          return out;
                      },
                      [](const Bytes& m) {
                          static const Poly g = bchref::Generator(13, 0x201B, 8);
                          std::vector<uint8_t> bits;
                          for (uint8_t b : m) AppendMsbFirst(bits, b);
                          return PackMsbFirst(bchref::Remainder(bits, g), 13, 103);
                      }});
    codecs.push_back({"Ecc13B", 515,
                      [](const Bytes& m) {
                          Bytes out(13);
                          Ecc_13B_BCH(m.data(), out.data());
                          return out;
                      },
                      [](const Bytes& m) {
                          static const Poly g = bchref::Generator(13, 0x201B, 8);
                          std::vector<uint8_t> bits;
                          // Bytes enter in swapped pairs, 1, 0, 3, 2 and so on up to 511, 510,
                          // each from bit 0.
                          for (int i = 0; i < 512; ++i) AppendLsbFirst(bits, m[i ^ 1]);
                          // The three bytes after the sector enter last and backwards: 514, 513,
                          // 512. A change to this order changes the parity even though the same
                          // bytes are covered.
                          for (int i = 514; i >= 512; --i) AppendLsbFirst(bits, m[i]);
                          const Poly r = bchref::Remainder(bits, g);
                          Bytes out(13, 0);
                          for (int j = 0; j < 13; ++j) {
                              // Lowest degree first and from bit 0: x^0 is bit 0 of byte 0, x^103
                              // is bit 7 of byte 12.
                              for (int i = 0; i < 8; ++i) out[j] |= r[8 * j + i] << i;
                          }
                          return out;
                      }});
    // i.MX51 controller codes: complemented 16-bit little-endian words, each
    // from its top bit; the complemented remainder padded with ones, stored as
    // little-endian words.
    for (const bool t8 : {true, false}) {
        const size_t bytes = t8 ? ecc::kMx51Bch8DataBytes : ecc::kMx51Bch4DataBytes;
        codecs.push_back({t8 ? "Mx51T8" : "iMX51T4", bytes,
                          [t8](const Bytes& m) {
                              // The fill shows how far each encoder writes: the t = 4 code must
                              // leave bytes 8 to 15 at 0x5A, while the t = 8 code must overwrite
                              // the whole buffer.
                              Bytes out(16, 0x5A);
                              if (t8) {
                                  ecc::ECC_Skip_MX51_14BYTE(m.data(), out.data());
                              } else {
                                  ecc::ECC_Skip_iMX51_8BYTE(m.data(), out.data());
                              }
                              return out;
                          },
                          [t8](const Bytes& m) {
                              static const Poly g8 = bchref::Generator(13, 0x201B, 8);
                              static const Poly g4 = bchref::Generator(13, 0x201B, 4);
                              const Poly& g = t8 ? g8 : g4;
                              std::vector<uint8_t> bits;
                              // Takes the high byte of each word first. Reading m[w + 1] requires
                              // an even message length.
                              for (size_t w = 0; w < m.size(); w += 2) {
                                  AppendMsbFirst(bits, static_cast<uint8_t>(~m[w + 1]));
                                  AppendMsbFirst(bits, static_cast<uint8_t>(~m[w]));
                              }
                              const Poly r = bchref::Remainder(bits, g);
                              std::vector<uint8_t> stream;
                              // Counts down from the highest degree; testing n before the
                              // decrement keeps the unsigned index from wrapping. Padding then
                              // brings 104 bits to 112 (14 bytes) and 52 bits to 64 (8 bytes).
                              for (size_t n = r.size(); n-- > 0;) stream.push_back(r[n] ^ 1);
                              while (stream.size() % 16 != 0) stream.push_back(1);
                              Bytes out(16, 0x5A);
                              for (size_t k = 0; k < stream.size() / 8; ++k) {
                                  uint8_t byte = 0;
                                  for (int b = 0; b < 8; ++b) byte |= stream[8 * k + b] << (7 - b);
                                  out[k ^ 1] = byte;  // words low byte first
                              }
                              // The 14 parity bytes are followed by two cleared ones in the t = 8
                              // code only.
                              if (t8) out[14] = out[15] = 0x00;
                              return out;
                          }});
    }
    // MediaTek V310 sectors: 520 bytes in order, each from bit 0; the
    // remainder from x^51 down into bytes 520.. from bit 0, the last four
    // bits in the low half of byte 526; its high half and byte 527 kept.
    codecs.push_back({"MtkV31Sector", ecc::kMtkSectorMessageBytes,
                      [](const Bytes& m) {
                          // The encoder works in place on the whole sector, so the message is
                          // copied and extended by its parity bytes, filled with 0xA5 to reveal
                          // which bits are kept.
                          Bytes sector = m;
                          sector.resize(ecc::kMtkSectorBytes, 0xA5);
                          ecc::make_ecc_512_4bit_v31(sector.data());
                          return Bytes(sector.begin() + 520, sector.end());
                      },
                      [](const Bytes& m) {
                          static const Poly g = bchref::Generator(13, 0x201B, 4);
                          std::vector<uint8_t> bits;
                          for (uint8_t b : m) AppendLsbFirst(bits, b);
                          const Poly r = bchref::Remainder(bits, g);
                          // The last two bytes start as what must survive of the 0xA5 fill: the
                          // high half of byte 526 and the whole of byte 527. The loop then ORs x^3
                          // to x^0 into the empty low half.
                          Bytes out = {0, 0, 0, 0, 0, 0, 0xA0, 0xA5};
                          for (int n = 0; n < 52; ++n) out[n / 8] |= r[51 - n] << (n % 8);
                          return out;
                      }});
    // i.MX28 boot-page chunks: bytes in order, each from bit 0; parity the
    // remainder from x^103 down, each byte from bit 0.
    for (const size_t bytes : {size_t{522}, size_t{512}}) {
        // The same encoder is run with two message lengths, since it is told the length by its
        // caller.
        codecs.push_back({bytes == 522 ? "Imx28Chunk0" : "Imx28Chunk", bytes,
                          [](const Bytes& m) {
                              Bytes out(13);
                              ecc::Imx28BchParity(m.data(), static_cast<uint32_t>(m.size()), out.data());
                              return out;
                          },
                          [](const Bytes& m) {
                              static const Poly g = bchref::Generator(13, 0x201B, 8);
                              std::vector<uint8_t> bits;
                              for (uint8_t b : m) AppendLsbFirst(bits, b);
                              const Poly r = bchref::Remainder(bits, g);
                              Bytes out(13, 0);
                              for (int j = 0; j < 13; ++j) {
                                  // Highest degree first but from bit 0 up: x^103 is bit 0 of byte
                                  // 0 and x^0 is bit 7 of byte 12.
                                  for (int k = 0; k < 8; ++k) out[j] |= r[103 - 8 * j - k] << k;
                              }
                              return out;
                          }});
    }
    return codecs;
}

namespace {

// ---- Known vectors, one table per codec ----

Bytes Filled(size_t n, uint8_t v) { return Bytes(n, v); }
// Works on its own copy of m and returns it; at must lie inside the message, as the index is not
// checked.
Bytes WithByte(Bytes m, size_t at, uint8_t v) {
    m[at] = v;
    return m;
}

// One known answer: the parity bytes the codec must give for the message. The name only labels a
// failure.
struct Vector {
    const char* name;
    Bytes message;
    Bytes parity;
};

TEST(BitParallelBchM13, KnownVectors) {
    // A message of x^0 alone leaves the generator without its leading term. 0x1381A10BDA2D8F less
    // x^52 is 381A10BDA2D8F, which packed from the top gives 38 1A 10 BD A2 D8 F0 and a zero byte.
    const Vector vectors[] = {
        {"zeros", Filled(512, 0), {0, 0, 0, 0, 0, 0, 0, 0}},
        {"x^0", WithByte(Filled(512, 0), 511, 0x01), {0x38, 0x1A, 0x10, 0xBD, 0xA2, 0xD8, 0xF0, 0x00}},
        {"x^7", WithByte(Filled(512, 0), 511, 0x80), {0xDC, 0x25, 0xB3, 0x6B, 0x99, 0xE2, 0xA0, 0x00}},
        {"ones", Filled(512, 0xFF), {0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00}},
    };
    for (const auto& v : vectors) {
        Bytes out(8, 0x55);
        BCH_4bits_m13(v.message.data(), out.data(), 512, 8);
        EXPECT_EQ(out, v.parity) << v.name;
    }
}

TEST(BitParallelBchM13, CountsWholePairsOnly) {
    std::mt19937 rng(7);
    const Bytes m = RandomBytes(rng, 513);
    Bytes even(8), odd(8);
    BCH_4bits_m13(m.data(), even.data(), 512, 8);
    BCH_4bits_m13(m.data(), odd.data(), 513, 8);
    EXPECT_EQ(odd, even);  // an odd length ignores the last byte

    Bytes shorter(8, 0x77);
    BCH_4bits_m13(m.data(), shorter.data(), 512, 5);  // two pairs written, the fifth byte cleared
    EXPECT_EQ(Bytes(shorter.begin(), shorter.begin() + 4), Bytes(even.begin(), even.begin() + 4));
    EXPECT_EQ(shorter[4], 0);
    // Nothing is written past the parity length passed in, here 5.
    EXPECT_EQ(shorter[5], 0x77);
}

TEST(MtkSectorBch, KnownVectors) {
    // 520 bytes of 0xFF: 26 20 98 1B 87 6E and the nibble 0xC; bits 4-7 of byte 526 and byte 527 kept.
    Bytes sector(ecc::kMtkSectorBytes, 0xFF);
    // The high half 5 must survive while the low half 0 receives the parity nibble 0xC, which
    // gives the expected 0x5C.
    sector[526] = 0x50;
    sector[527] = 0x33;
    ecc::make_ecc_512_4bit_v31(sector.data());
    EXPECT_EQ(Bytes(sector.begin() + 520, sector.end()), (Bytes{0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E, 0x5C, 0x33}));
    Bytes zeros(ecc::kMtkSectorBytes, 0);
    ecc::make_ecc_512_4bit_v31(zeros.data());
    EXPECT_EQ(Bytes(zeros.begin() + 520, zeros.end()), Bytes(8, 0));
}

// A zero sector has a nonzero parity here, because the nine 0xFF bytes that follow it belong to
// the message.
TEST(BitSerialBchM14, KnownVectors) {
    const Vector vectors[] = {
        {"zero sector", Filled(512, 0), {0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19}},
        {"bit 0 of byte 511", WithByte(Filled(512, 0), 511, 0x01), {0xDD, 0x28, 0x46, 0x97, 0x46, 0xF0, 0x32}},
    };
    for (const auto& v : vectors) {
        Bytes spare(16, 0);
        CalculateSpareData(v.message.data(), spare.data(), 512);
        EXPECT_EQ(Bytes(spare.begin() + 9, spare.end()), v.parity) << v.name;

        // Takes the second way to the same parity: the nine bytes are appended by hand and
        // CalculateECC is called directly. Its arguments fit together: 521 bytes are 4168 bits,
        // and 56 parity bits (7 bytes) make 4224.
        Bytes message = v.message;
        message.resize(521, 0xFF);
        Bytes out(7);
        CalculateECC(message.data(), out.data(), 14, 4224, 4168, 4, 521, 7);
        EXPECT_EQ(out, v.parity) << v.name;
    }
}

TEST(BitSerialBchM14, SpareGroupsPerSector) {
    std::mt19937 rng(3);
    const Bytes main = RandomBytes(rng, 2048);
    Bytes spare(64, 0xC3);
    CalculateSpareData(main.data(), spare.data(), 2048);
    for (int s = 0; s < 4; ++s) {
        Bytes message(main.begin() + 512 * s, main.begin() + 512 * (s + 1));
        message.resize(521, 0xFF);
        Bytes out(7);
        CalculateECC(message.data(), out.data(), 14, 4224, 4168, 4, 521, 7);
        // Sector s owns spare bytes 16s to 16s + 15, with the parity in the last seven. The check
        // after this one makes sure the first nine keep their old contents.
        EXPECT_EQ(Bytes(spare.begin() + 16 * s + 9, spare.begin() + 16 * s + 16), out) << s;
        EXPECT_EQ(Bytes(spare.begin() + 16 * s, spare.begin() + 16 * s + 9), Bytes(9, 0xC3)) << s;
    }
}

TEST(BitSerialBchM14, PartialLastSectorReadsOnlyTheMainArea) {
    // 600 main bytes: sector 1 holds 88 bytes; the rest counts as erased.
    std::mt19937 rng(5);
    // The vector ends exactly at byte 600, so the codec has no main bytes to read beyond it.
    Bytes main = RandomBytes(rng, 600);
    Bytes spare(32, 0);
    CalculateSpareData(main.data(), spare.data(), 600);
    Bytes message(main.begin() + 512, main.end());
    // 88 real bytes grow to 521 with 0xFF, which stands both for the missing 424 main bytes and
    // for the nine bytes after the sector.
    message.resize(521, 0xFF);
    Bytes out(7);
    CalculateECC(message.data(), out.data(), 14, 4224, 4168, 4, 521, 7);
    // Sector 1's spare group starts at 16 and its parity at 16 + 9 = 25.
    EXPECT_EQ(Bytes(spare.begin() + 25, spare.end()), out);
}

// The table maps an exponent to its field element. x^15 reduces to x + 1, hence 3 at index 15 and
// 6 at 16. Exponents end at 32766, and the entry after them is 0.
TEST(BootRomBch, FieldAndRootTables) {
    const uint32_t* antilog = BCH::exp2IntConversionTable();
    EXPECT_EQ(antilog[0], 1u);
    EXPECT_EQ(antilog[13], 8192u);
    EXPECT_EQ(antilog[14], 16384u);
    EXPECT_EQ(antilog[15], 3u);
    EXPECT_EQ(antilog[16], 6u);
    EXPECT_EQ(antilog[32767], 0u);
    // The t = 16 code needs the exponents 1 to 32, and doubling adds the rest: 34 = 2 * 17, 36, 38
    // and so on up to 31 * 1024 = 31744. Sixteen cosets of 15 give the 240 roots.
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(BCH::root[i], i + 1);
    EXPECT_EQ(BCH::root[32], 34u);
    EXPECT_EQ(BCH::root[33], 36u);
    EXPECT_EQ(BCH::root[34], 38u);
    EXPECT_EQ(BCH::root[239], 31744u);
    static const BCH bch;
    EXPECT_EQ(bch.generator()[0], 1u);
    EXPECT_EQ(bch.generator()[240], 1u);
    // add and multiply work on logarithms, so 0 stands for the element 1, and the element 0 needs
    // the special value kLogZero.
    EXPECT_EQ(bch.add(0, 0), BCH::kLogZero);          // 1 + 1 = 0
    EXPECT_EQ(BCH::multiply(5, BCH::kLogZero), BCH::kLogZero);
    // Exponents add modulo 32767: 32766 + 2 = 32768 wraps to 1.
    EXPECT_EQ(BCH::multiply(32766, 2), 1u);
}

TEST(BootRomBch, KnownVectors) {
    // The coefficient of x^240 alone: the parity is g(x) - x^240, x^0 first.
    Bytes top(2080, 0);
    // Bits enter from bit 0 of each byte, so bit 7 of the last byte is the final message bit, x^0
    // before the shift by x^240.
    top[2079] = 0x80;
    static const BCH bch;
    Bytes g(30, 0);
    for (int j = 0; j < 30; ++j) {
        for (int k = 0; k < 8; ++k) g[j] |= bch.generator()[8 * j + k] << (7 - k);
    }
    const Vector vectors[] = {
        {"zeros", Filled(2080, 0), Filled(30, 0)},
        {"x^240", top, g},
    };
    for (const auto& v : vectors) {
        Bytes out(30, 0x99);
        CalBootRomEcc(v.message.data(), out.data());
        EXPECT_EQ(out, v.parity) << v.name;
    }
    Bytes out(30);
    CalBootRomEcc(top.data(), out.data());
    // The generator's constant term is 1 and is stored in bit 7 of the first byte.
    EXPECT_EQ(out[0] & 0x80, 0x80);
    CalBootRomEcc(top.data(), out.data());  // a second call gives the same bytes
    EXPECT_EQ(out, g);
}

TEST(BootRomBch, ClassEncoderAgreesOnBitArrays) {
    std::mt19937 rng(11);
    const Bytes m = RandomBytes(rng, 2080);
    static const BCH bch;
    // Static storage starts at zero, which matters because the loop below fills only entries 240
    // to 16879; it also keeps this large array off the stack.
    static uint32_t msg[BCH::kMessageBits];
    for (int j = 0; j < 2080; ++j) {
        for (int k = 0; k < 8; ++k) msg[16879 - 8 * j - k] = (m[j] >> k) & 1;
    }
    uint32_t r[240];
    bch.encode(msg, r);
    Bytes expected(30, 0);
    for (int j = 0; j < 30; ++j) {
        // The same packing as r[8 * j + k] << (7 - k), counted from the other end of the byte.
        for (int k = 0; k < 8; ++k) expected[j] |= r[8 * j + 7 - k] << k;
    }
    Bytes out(30);
    CalBootRomEcc(m.data(), out.data());
    EXPECT_EQ(out, expected);
}

TEST(Chunk528Bch, KnownVectors) {
    uint32_t p[2] = {1, 1};
    const Bytes zeros(528, 0);
    CalculateParity(zeros.data(), 528, p);
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[1], 0u);

    std::mt19937 rng(13);
    for (int n = 0; n < 20; ++n) {
        const Bytes m = RandomBytes(rng, 528);
        CalculateParity(m.data(), 528, p);
        EXPECT_EQ(p[1] & 0xFFF00000u, 0u);  // bits 20-31 of the second word
    }
}

// The limit follows from the code length: 2^13 - 1 = 8191 bits less 52 parity bits leaves 8139
// message bits, which is 1017 whole bytes and 3 bits.
TEST(Chunk528Bch, MessageLengthLimit) {
    std::mt19937 rng(17);
    Bytes m = RandomBytes(rng, 1020);
    uint32_t a[2], b[2];
    // From 1018 bytes on, exactly 8139 bits count: bits 0-2 of byte 1017.
    CalculateParity(m.data(), 1018, a);
    CalculateParity(m.data(), 1020, b);
    EXPECT_EQ(std::vector<uint32_t>(a, a + 2), std::vector<uint32_t>(b, b + 2));
    Bytes changed = m;
    changed[1017] ^= 0xF8;  // bits 3-7 do not count
    CalculateParity(changed.data(), 1018, b);
    EXPECT_EQ(std::vector<uint32_t>(a, a + 2), std::vector<uint32_t>(b, b + 2));
    changed[1017] ^= 0x04;  // bit 2 does
    CalculateParity(changed.data(), 1018, b);
    EXPECT_NE(std::vector<uint32_t>(a, a + 2), std::vector<uint32_t>(b, b + 2));

    // Below the limit whole words count; a partial word is completed with zeros.
    Bytes padded(m.begin(), m.begin() + 1013);
    // 1013 bytes are 253 words and one byte, so three zero bytes complete word 254 and both calls
    // must agree.
    padded.resize(1016, 0);
    CalculateParity(m.data(), 1013, a);
    CalculateParity(padded.data(), 1016, b);
    EXPECT_EQ(std::vector<uint32_t>(a, a + 2), std::vector<uint32_t>(b, b + 2));
}

// Gives the parity of one run in the byte order that 8-bit pages store, for comparison with what
// Calculate4bitECC puts in a page.
Bytes RunParityBytes(const uint8_t* run, uint32_t length) {
    uint32_t p[2];
    CalculateParity(run, length, p);
    Bytes out(8);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(p[0] >> (8 * i));
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(p[1] >> (8 * i));
    return out;
}

TEST(Chunk528Bch, OneRunPage) {
    std::mt19937 rng(19);
    Bytes page = RandomBytes(rng, 528);
    const Bytes before = page;
    EXPECT_EQ(Calculate4bitECC(page.data(), 528, 512, false), 0);
    // The only run is also the last one, so it covers 520 bytes (512 main and 8 spare) and its
    // parity fills the remaining 8.
    EXPECT_EQ(Bytes(page.begin() + 520, page.end()), RunParityBytes(before.data(), 520));
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 520), Bytes(before.begin(), before.begin() + 520));
}

TEST(Chunk528Bch, LastRunCoversEarlierParities) {
    std::mt19937 rng(23);
    Bytes page = RandomBytes(rng, 2112);
    Bytes expected = page;
    for (int j = 0; j < 4; ++j) {
        // Reads from expected, not page, and must go in order of j. Runs 0 to 2 lie in the main
        // area, but run 3 spans bytes 1584 to 2103 and so includes the three parities stored
        // before it.
        const Bytes p = RunParityBytes(expected.data() + 528 * j, j == 3 ? 520 : 528);
        std::copy(p.begin(), p.end(), expected.begin() + 2048 + 16 * j + 8);
    }
    Bytes changed = page;
    for (int i = 2056; i < 2064; ++i) changed[i] ^= 0x3C;  // chunk 0's parity: recomputed first
    Calculate4bitECC(page.data(), 2112, 2048, false);
    Calculate4bitECC(changed.data(), 2112, 2048, false);
    EXPECT_EQ(page, expected);
    EXPECT_EQ(changed, expected);

    Bytes other = RandomBytes(rng, 2112);
    Bytes moved = other;
    // Byte 2100 belongs to run 3 alone, so the parities of runs 0 to 2 must stay equal and only
    // the last one may change.
    moved[2100] ^= 0x01;
    Calculate4bitECC(other.data(), 2112, 2048, false);
    Calculate4bitECC(moved.data(), 2112, 2048, false);
    for (int j = 0; j < 3; ++j) {
        const int at = 2048 + 16 * j + 8;
        EXPECT_EQ(Bytes(other.begin() + at, other.begin() + at + 8), Bytes(moved.begin() + at, moved.begin() + at + 8));
    }
    EXPECT_NE(Bytes(other.begin() + 2104, other.end()), Bytes(moved.begin() + 2104, moved.end()));
}

TEST(Chunk528Bch, SixteenBitPagesUseWordOrder) {
    std::mt19937 rng(29);
    Bytes page = RandomBytes(rng, 2112);
    // The same page in 8-bit order: the two bytes of every word exchanged.
    Bytes swapped(page.size());
    for (size_t i = 0; i < page.size(); ++i) swapped[i] = page[i ^ 1];
    Calculate4bitECC(page.data(), 2112, 2048, true);
    Calculate4bitECC(swapped.data(), 2112, 2048, false);
    for (size_t i = 0; i < page.size(); ++i) ASSERT_EQ(page[i], swapped[i ^ 1]) << i;

    // Layout of one run's parity: P+0 = bits 8-15, P+1 = bits 0-7, P+6 = 0, P+7 = bits 48-51.
    Bytes one = RandomBytes(rng, 528);
    Bytes one8(528);
    for (size_t i = 0; i < 528; ++i) one8[i] = one[i ^ 1];
    const Bytes p = RunParityBytes(one8.data(), 520);
    Calculate4bitECC(one.data(), 528, 512, true);
    EXPECT_EQ(one[520], p[1]);
    // Words are stored with their bytes exchanged, so the pair p[6], p[7] lands as 0 at 526 and
    // p[6] at 527.
    EXPECT_EQ(one[521], p[0]);
    EXPECT_EQ(one[526], 0);
    EXPECT_EQ(one[527], p[6]);
}

TEST(Chunk528Bch, RunsWhoseParityDoesNotFitAreSkipped) {
    // With a main area of 2048 the first parity would start at 2056, past the 1056-byte page. The
    // eight extra bytes reveal a write just behind the page.
    Bytes page(1056 + 8, 0x11);
    const Bytes before = page;
    Calculate4bitECC(page.data(), 1056, 2048, false);  // parity would lie past the page
    EXPECT_EQ(page, before);
}

TEST(Kit13Byte, TablesAndVectors) {
    codeparams cp;
    decparams dp{};
    EXPECT_EQ(initialize_BCH(&cp, &dp), 0);
    // The sizes follow from the code: 13 * 8 = 104 parity bits, 512 * 8 + 104 = 4200 codeword bits
    // and 2^13 - 1 = 8191 nonzero field elements.
    EXPECT_EQ(cp.m, 13);
    EXPECT_EQ(cp.parity_bits, 104);
    EXPECT_EQ(cp.codeword_bits, 4200);
    EXPECT_EQ(cp.field_size, 8191);
    const Bytes g = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
    // The entry for byte value 1 is the remainder of x^104, which is the generator without its
    // leading term. The x^0 vector below gives the same 13 bytes for that reason.
    EXPECT_EQ(Bytes(cp.encode_table[1], cp.encode_table[1] + 13), g);
    EXPECT_EQ(Bytes(cp.generator, cp.generator + 13), g);

    const Vector vectors[] = {
        {"zeros", Filled(512, 0), Filled(13, 0)},
        {"x^0", WithByte(Filled(512, 0), 511, 0x01), g},
    };
    for (const auto& v : vectors) {
        Bytes out(13, 0x42);
        bch_compute_checks(&cp, v.message.data(), out.data());
        EXPECT_EQ(out, v.parity) << v.name;
    }
}

TEST(Ecc13B, KnownVectors) {
    // The three letters also exercise the pair swap: 'b' enters before 'a', and 'c' only after the
    // zero byte 3.
    Bytes abc(515, 0);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    const Vector vectors[] = {
        {"zeros", Filled(515, 0), Filled(13, 0)},
        {"abc", abc, {0x7B, 0xC0, 0x07, 0xDB, 0x3E, 0x0E, 0x54, 0x52, 0x21, 0xB0, 0x7D, 0x73, 0x4D}},
    };
    for (const auto& v : vectors) {
        Bytes out(13, 0x42);
        Ecc_13B_BCH(v.message.data(), out.data());
        EXPECT_EQ(out, v.parity) << v.name;
    }
}

}  // namespace
}  // namespace ecctest
