// Where the MediaTek spare writers place the codes and the spare sum, on the
// page sizes the family serves.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/formats/MtkSpareWriter.h"
#include "ecc/MtkSpareEcc.h"
#include "base/ByteOrder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}
Bytes Ecc4(const uint8_t* sector) {
    Bytes out(4);
    GetECCVal(sector, out.data());
    return out;
}
Bytes At(const Bytes& b, size_t from, size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }
uint16_t Sum(const Bytes& spare) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < spare.size(); i += 2) sum += LoadLE16(&spare[i]);
    return static_cast<uint16_t>(sum);
}

TEST(MtkSpareWriterTest, ErasedLargePageGetsZeroParityInFourSlotsAndTheSum) {
    const Bytes main(2048, 0xFF);
    Bytes spare(64, 0xFF);
    mtk::SpareWriter(2048, 64, {}).SetSpareAreaValues(main.data(), spare.data(), false, 0);
    Bytes expected(64, 0xFF);
    for (size_t k = 0; k < 4; ++k)
        for (size_t b = 0; b < 4; ++b) expected[44 + 4 * k + b] = 0x00;
    const uint16_t sum = Sum(expected);
    expected[62] = static_cast<uint8_t>(sum);
    expected[63] = static_cast<uint8_t>(sum >> 8);
    EXPECT_EQ(spare, expected);
}

TEST(MtkSpareWriterTest, VersionOnePositionsByPageKind) {
    const struct {
        const char* name;
        uint32_t main, spare;
        mtk::SpareRules rules;
        bool fs;
        std::vector<std::pair<size_t, size_t>> parity;  // spare offset, sector
        int value_at;                                    // -1: no value
        bool sum;
    } cases[] = {
        {"2048 normal", 2048, 64, {}, false, {{44, 0}, {48, 1}, {52, 2}, {56, 3}}, -1, true},
        {"2048 fs", 2048, 64, {}, true, {{8, 0}, {24, 1}, {40, 2}, {56, 3}}, 4, false},
        {"2048 fs two sectors", 2048, 64, {2, true}, true, {{8, 0}, {24, 1}}, 4, false},
        {"2048 fs without value", 2048, 64, {4, false}, true, {{8, 0}, {24, 1}, {40, 2}, {56, 3}}, -1, false},
        {"512 normal", 512, 16, {}, false, {{8, 0}}, -1, true},
        {"512 fs", 512, 16, {}, true, {{0, 0}}, 12, false},
        {"4096 normal: first sector only", 4096, 128, {}, false, {{8, 0}}, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes main = RandomBytes(c.main, c.main);
        const Bytes image_spare = RandomBytes(c.spare, 7);
        Bytes spare = image_spare;
        mtk::SpareWriter(c.main, c.spare, c.rules).SetSpareAreaValues(main.data(), spare.data(), c.fs, 0x01020304);
        Bytes expected = image_spare;
        for (const auto& [at, sector] : c.parity) {
            const Bytes code = Ecc4(main.data() + 512 * sector);
            std::copy(code.begin(), code.end(), expected.begin() + static_cast<long>(at));
        }
        if (c.value_at >= 0) StoreLE32(&expected[static_cast<size_t>(c.value_at)], 0x01020304);
        if (c.sum) StoreLE16(&expected[c.spare - 2], Sum(expected));
        EXPECT_EQ(spare, expected);
    }
}

TEST(MtkSpareWriterTest, VersionTwoChunks) {
    for (bool fs : {false, true}) {
        for (uint32_t fs_sectors : {4u, 2u}) {
            SCOPED_TRACE(testing::Message() << "fs " << fs << " sectors " << fs_sectors);
            const Bytes main = RandomBytes(2048, 3);
            const Bytes image_spare = RandomBytes(64, 4);
            Bytes spare = image_spare;
            mtk::SpareWriter(2048, 64, {fs_sectors, true}).SetSpareAreaValues_Ver2(main.data(), spare.data(), fs);
            Bytes expected = image_spare;
            const uint32_t sectors = fs ? fs_sectors : 4;
            for (size_t k = 0; k < sectors; ++k) {
                uint8_t* chunk = &expected[16 * k];
                make_ecc_256_ECC2(chunk + 8, main.data() + 512 * k);
                make_ecc_256_ECC2(chunk + 11, main.data() + 512 * k + 256);
                if (fs) make_ecc_8_ECC2(chunk + 14, chunk);
            }
            EXPECT_EQ(spare, expected);
        }
    }
    // A small page: one chunk over main bytes 0..511.
    const Bytes main(512, 0xFF);
    Bytes spare(16, 0xFF);
    mtk::SpareWriter(512, 16, {}).Write(2, main.data(), spare.data(), false, 0);
    EXPECT_EQ(At(spare, 8, 6), (Bytes{0x7F, 0xF7, 0xFF, 0x7F, 0xF7, 0xFF}));
    EXPECT_EQ(At(spare, 14, 2), (Bytes{0xFF, 0xFF}));
}

TEST(MtkSpareWriterTest, FitsNeedsEveryPositionTheWritersUse) {
    EXPECT_TRUE(mtk::SpareWriter::Fits(2048, 64));
    EXPECT_FALSE(mtk::SpareWriter::Fits(2048, 32));
    EXPECT_TRUE(mtk::SpareWriter::Fits(512, 16));
    EXPECT_FALSE(mtk::SpareWriter::Fits(512, 8));
    EXPECT_FALSE(mtk::SpareWriter::Fits(256, 16));
}

}  // namespace
