// The three CRCs: each against a bit-serial form of its definition, its known
// vectors and check values, and for linearity.
#include <gtest/gtest.h>

#include <string>

#include "BitSums.h"
#include "ecc/Crc16_8005.h"
#include "ecc/Crc32Msb.h"
#include "ecc/Crc32Reflected.h"
#include "ecc/Crc32Word.h"
#include "ecc/EffsCrc32.h"
#include "base/ByteOrder.h"

namespace {

using bitsums::Bytes;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Be32(uint32_t v) {
    Bytes b(4);
    StoreBE32(b.data(), v);
    return b;
}

// --- CRC-32, 0x04C11DB7, first word as start value (calc_crc) ---

uint32_t CalcCrc(const Bytes& d) { return calc_crc(d.data(), static_cast<uint32_t>(d.size())); }

// As defined: R = NOT bytes 0..3 (big-endian); every further byte shifted in
// bit by bit, most significant first, reducing by the polynomial whenever a 1
// leaves the top; the result inverted. Buffers under 4 bytes count as padded
// with zero bytes to 4.
uint32_t ReferenceCalcCrc(Bytes d) {
    if (d.size() < 4) {
        d.resize(4, 0x00);
    }
    uint32_t r = ~LoadBE32(d.data());
    for (size_t i = 4; i < d.size(); ++i) {
        for (int b = 7; b >= 0; --b) {
            const bool top = (r >> 31) != 0;
            r = r << 1 | ((d[i] >> b) & 1u);
            if (top) {
                r ^= 0x04C11DB7;
            }
        }
    }
    return ~r;
}

// The standard CRC-32/BZIP2 (start 0xFFFFFFFF, most significant bit first,
// final inversion), bit by bit.
uint32_t Bzip2Crc(const Bytes& d) {
    uint32_t r = 0xFFFFFFFF;
    for (uint8_t byte : d) {
        r ^= static_cast<uint32_t>(byte) << 24;
        for (int b = 0; b < 8; ++b) {
            r = (r & 0x80000000u) ? r << 1 ^ 0x04C11DB7u : r << 1;
        }
    }
    return ~r;
}

// The list page of the checksummed bad-block list: two markers around the
// count and the entries, 0xFF after them.
Bytes ListPage(const Bytes& body) {
    Bytes page(2048, 0xFF);
    const Bytes head = Concat(Concat({0xCE, 0xFA, 0xAD, 0xBA}, body), {0xAF, 0xDE, 0xFE, 0xCA});
    std::copy(head.begin(), head.end(), page.begin());
    return page;
}

TEST(Crc32MsbTest, KnownVectorsAndCheckValues) {
    const struct {
        const char* name;
        Bytes data;
        uint32_t expected;
    } cases[] = {
        {"list page without bad blocks", ListPage({0, 0, 0, 0}), 0xC56225A0},
        {"list page with bad blocks 5 and 700", ListPage({2, 0, 0, 0, 5, 0, 0, 0, 0xBC, 0x02, 0, 0}), 0xAB0FB2EF},
        {"four bytes are their own CRC", Text("abcd"), 0x61626364},
        // The register takes the first word as start and is never flushed, so
        // the result is CRC-32/BZIP2 of all but the last four bytes XOR those
        // four bytes: the standard check string followed by its BZIP2 check
        // value 0xFC891918 gives 0, and the check string itself
        // BZIP2("12345") XOR "6789" = 0x74527081.
        {"check string and its BZIP2 check value", Concat(Text("123456789"), Be32(0xFC891918)), 0x00000000},
        {"check string", Text("123456789"), 0x74527081},
        {"empty", Bytes(), 0x00000000},
        {"one byte, padded with zeros", Bytes{0xA5}, 0xA5000000},
        {"three bytes, padded with zeros", Text("abc"), 0x61626300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalcCrc(c.data), c.expected);
    }
}

TEST(Crc32MsbTest, MatchesBitSerialDefinitionAndBzip2Form) {
    EXPECT_EQ(Bzip2Crc(Text("123456789")), 0xFC891918u);
    for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{11}, size_t{12}, size_t{13},
                     size_t{37}, size_t{2048}, size_t{2112}}) {
        SCOPED_TRACE(n);
        bitsums::ForRandom(n, 40, [](const Bytes& d) {
            ASSERT_EQ(CalcCrc(d), ReferenceCalcCrc(d));
            if (d.size() >= 4) {
                const Bytes head(d.begin(), d.end() - 4);
                ASSERT_EQ(CalcCrc(d), Bzip2Crc(head) ^ LoadBE32(&d[d.size() - 4]));
            }
        });
    }
}

TEST(Crc32MsbTest, IsLinear) {
    for (size_t n : {size_t{2}, size_t{9}, size_t{2048}}) {
        bitsums::ExpectLinear(n, 100, [](const Bytes& d) { return Be32(CalcCrc(d)); });
    }
}

// --- Reflected CRC-32 of the EFFS list page ---

uint32_t EffsCrc(const Bytes& d) {
    uint8_t out[4] = {};
    const uint32_t crc = CalculateECC_Page63_CRC32(out, d.data(), static_cast<uint32_t>(d.size()));
    EXPECT_EQ(LoadLE32(out), crc);
    return crc;
}

// As defined: register starts at 1, each byte from bit 0 to bit 7; when
// (register XOR bit) AND 1, shift right and XOR 0x84088000, else shift right.
uint32_t ReferenceEffsCrc(const Bytes& d) {
    uint32_t r = 1;
    for (uint8_t byte : d) {
        for (unsigned b = 0; b < 8; ++b) {
            r = ((r ^ (byte >> b)) & 1u) ? r >> 1 ^ 0x84088000u : r >> 1;
        }
    }
    return r;
}

// Bytes 8 to 2047 of the EFFS list page: count, blocks, 0xFF.
Bytes EffsListArea(const Bytes& head) {
    Bytes area(2040, 0xFF);
    std::copy(head.begin(), head.end(), area.begin());
    return area;
}

TEST(EffsCrc32Test, KnownVectorsAndCheckValue) {
    const struct {
        const char* name;
        Bytes data;
        uint32_t expected;
    } cases[] = {
        {"abc", Text("abc"), 0x03794644},
        {"list without bad blocks", EffsListArea({0x00, 0x00}), 0x81688C7C},
        {"list with bad blocks 5 and 700", EffsListArea({0x02, 0x00, 0x05, 0x00, 0xBC, 0x02}), 0x2E3E0985},
        // Not a catalogued CRC (generator x^32 + x^16 + x^12 + x^5 + 1, start
        // 1); the check value follows from the definition.
        {"check string", Text("123456789"), 0x04FC6C0A},
        {"empty", Bytes(), 0x00000001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EffsCrc(c.data), c.expected);
        EXPECT_EQ(ReferenceEffsCrc(c.data), c.expected);
    }
}

TEST(EffsCrc32Test, MatchesBitSerialDefinition) {
    for (size_t n : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{23}, size_t{2040}}) {
        SCOPED_TRACE(n);
        bitsums::ForRandom(n, 40, [](const Bytes& d) {
            ASSERT_EQ(EffsCrc(d), ReferenceEffsCrc(d));
            uint32_t crc = 1;
            for (uint8_t b : d) {
                crc = CRC32Helper(crc, b);
            }
            ASSERT_EQ(crc, ReferenceEffsCrc(d));
        });
    }
}

TEST(EffsCrc32Test, IsLinear) {
    for (size_t n : {size_t{3}, size_t{2040}}) {
        bitsums::ExpectLinear(n, 100, [](const Bytes& d) { return Be32(EffsCrc(d)); });
    }
}

// --- CRC-16, 0x8005, start 0x4F4E ---

uint16_t Crc16(const Bytes& d, uint16_t start = kCrc16_8005Start) { return Crc16_8005(d.data(), d.size(), start); }

// As defined: most significant bit first, each byte XORed into the top of the
// register, no reflection, no final XOR.
uint16_t ReferenceCrc16(const Bytes& d, uint16_t r = 0x4F4E) {
    for (uint8_t byte : d) {
        r = static_cast<uint16_t>(r ^ byte << 8);
        for (int b = 0; b < 8; ++b) {
            r = static_cast<uint16_t>((r & 0x8000u) ? r << 1 ^ 0x8005u : r << 1);
        }
    }
    return r;
}

TEST(Crc16_8005Test, KnownVectorsAndCheckValues) {
    const struct {
        const char* name;
        Bytes data;
        uint16_t start;
        uint16_t expected;
    } cases[] = {
        {"abc", Text("abc"), kCrc16_8005Start, 0x6B11},
        // From start 0 this is CRC-16/UMTS, whose catalogued check value is 0xFEE8.
        {"check string from 0", Text("123456789"), 0x0000, 0xFEE8},
        // From 0x4F4E the check value follows from the definition: the UMTS
        // value XOR the CRC of nine zero bytes from 0x4F4E.
        {"check string", Text("123456789"), kCrc16_8005Start, 0x2771},
        {"empty", Bytes(), kCrc16_8005Start, 0x4F4E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Crc16(c.data, c.start), c.expected);
        EXPECT_EQ(ReferenceCrc16(c.data, c.start), c.expected);
    }
    EXPECT_EQ(Crc16(Text("123456789")), Crc16(Text("123456789"), 0) ^ Crc16(Bytes(9, 0x00)));
}

TEST(Crc16_8005Test, MatchesBitSerialDefinitionAndContinues) {
    for (size_t n : {size_t{1}, size_t{7}, size_t{8}, size_t{10}, size_t{17}, size_t{2020}}) {
        SCOPED_TRACE(n);
        bitsums::ForRandom(n, 40, [](const Bytes& d) {
            ASSERT_EQ(Crc16(d), ReferenceCrc16(d));
            const size_t half = d.size() / 2;
            const uint16_t first = Crc16_8005(d.data(), half);
            ASSERT_EQ(Crc16_8005(d.data() + half, d.size() - half, first), ReferenceCrc16(d));
        });
    }
}

TEST(Crc16_8005Test, IsLinear) {
    for (size_t n : {size_t{6}, size_t{2020}}) {
        bitsums::ExpectLinear(n, 100, [](const Bytes& d) {
            const uint16_t crc = Crc16(d);
            return Bytes{static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)};
        });
    }
}

// --- Reflected CRC-32, 0xEDB88320 ---

// As defined: each byte XORed into the low end of the register, shifted out
// bit 0 first, reducing by the reflected polynomial whenever a 1 leaves.
uint32_t ReferenceReflected(const Bytes& d, uint32_t r) {
    for (uint8_t byte : d) {
        r ^= byte;
        for (int b = 0; b < 8; ++b) {
            r = (r & 1u) ? r >> 1 ^ 0xEDB88320u : r >> 1;
        }
    }
    return r;
}

TEST(Crc32ReflectedTest, CheckValuesOfTheIeeeAndUbiForms) {
    const Bytes check = Text("123456789");
    EXPECT_EQ(ecc::Crc32Ieee(check.data(), check.size()), 0xCBF43926u);
    // Start 0xFFFFFFFF without the final complement (CRC-32/JAMCRC).
    EXPECT_EQ(ecc::Crc32ReflectedUpdate(0xFFFFFFFF, check.data(), check.size()), 0x340BC6D9u);
    EXPECT_EQ(ecc::Crc32Ieee(nullptr, 0), 0x00000000u);
    EXPECT_EQ(ecc::Crc32ReflectedTable()[1], 0x77073096u);
    EXPECT_EQ(ecc::Crc32ReflectedTable()[255], 0x2D02EF8Du);
}

TEST(Crc32ReflectedTest, MatchesBitSerialDefinitionInAnySplit) {
    for (size_t n : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{17}, size_t{2048}}) {
        SCOPED_TRACE(n);
        bitsums::ForRandom(n, 40, [](const Bytes& d) {
            ASSERT_EQ(ecc::Crc32ReflectedUpdate(0x12345678, d.data(), d.size()), ReferenceReflected(d, 0x12345678));
            const size_t cut = d.size() / 3;
            const uint32_t head = ecc::Crc32ReflectedUpdate(0xFFFFFFFF, d.data(), cut);
            ASSERT_EQ(ecc::Crc32ReflectedUpdate(head, d.data() + cut, d.size() - cut),
                      ReferenceReflected(d, 0xFFFFFFFF));
        });
    }
}

// --- the word-wise reflected CRC-32 (crc32word) ---

// As defined, bit by bit: R = NOT word 0; for each later word, 32 zero bits
// shifted through the reflected register, then the word added; the result
// inverted.
uint32_t ReferenceCrc32Word(const Bytes& d, bool bigEndianWords) {
    auto word = [&](size_t i) { return bigEndianWords ? LoadBE32(d.data() + 4 * i) : LoadLE32(d.data() + 4 * i); };
    uint32_t r = ~word(0);
    for (size_t i = 1; i < d.size() / 4; ++i) {
        for (int b = 0; b < 32; ++b) r = (r & 1u) ? r >> 1 ^ 0xEDB88320u : r >> 1;
        r ^= word(i);
    }
    return ~r;
}

TEST(Crc32WordTest, MatchesBitSerialLoopAndIeeeFormInBothWordOrders) {
    for (size_t n : {size_t{4}, size_t{8}, size_t{2044}, size_t{131068}}) {
        SCOPED_TRACE(n);
        bitsums::ForRandom(n, n > 4096 ? 2 : 30, [](const Bytes& d) {
            const uint32_t len = static_cast<uint32_t>(d.size());
            const uint32_t be = ecc::crc32word(d.data(), len, ecc::WordOrder::BigEndian);
            const uint32_t le = ecc::crc32word(d.data(), len, ecc::WordOrder::LittleEndian);
            ASSERT_EQ(be, ReferenceCrc32Word(d, true));
            ASSERT_EQ(le, ReferenceCrc32Word(d, false));
            // Little-endian words: the IEEE CRC of all words but the last, XOR the last.
            ASSERT_EQ(le, ecc::Crc32Ieee(d.data(), d.size() - 4) ^ LoadLE32(d.data() + d.size() - 4));
        });
    }
    // One word: its own value, whatever the table.
    const Bytes one = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(ecc::crc32word(one.data(), 4, ecc::WordOrder::BigEndian), 0x12345678u);
    // Lengths that are not whole words.
    const Bytes some(9, 0xA5);
    for (uint32_t len : {0u, 1u, 3u, 6u, 9u}) {
        EXPECT_EQ(ecc::crc32word(some.data(), len, ecc::WordOrder::BigEndian), 0xFFFFFFFFu) << len;
    }
}

}  // namespace
