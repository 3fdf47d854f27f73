// "Ombrisk NAND" (174): data blocks in place with replacements from the pool
// below the top, and five marked table blocks (three BBT, two BBM copies) on
// the highest good blocks of each socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ReserveRoadJob.h"
#include "ecc/Hamming3Byte.h"
#include "support/SchemeFixture.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kOmbrisk = 174;
constexpr uint32_t kImageBlocks = 12;
constexpr uint32_t kT = 1004;  // 1024 image blocks - 20
constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;

// The code by its definition: word bit j of word k, words high byte first.
Bytes ReferenceCode(const uint8_t* d, bool x16) {
    unsigned p[2][4] = {}, l[2][8] = {};
    for (unsigned k = 0; k < 256; ++k) {
        const unsigned w = x16 ? d[2 * k] << 8 | d[2 * k + 1] : d[2 * k] | d[2 * k + 1] << 8;
        for (unsigned j = 0; j < 16; ++j) {
            if (!(w >> j & 1)) continue;
            for (unsigned n = 0; n < 4; ++n) p[j >> n & 1][n] ^= 1;
            for (unsigned n = 0; n < 8; ++n) l[k >> n & 1][n] ^= 1;
        }
    }
    Bytes c(3, 0);
    for (unsigned n = 0; n < 4; ++n) {
        c[0] |= static_cast<uint8_t>(p[0][n] << n | l[0][n] << (4 + n));
        c[1] |= static_cast<uint8_t>(p[1][n] << n | l[1][n] << (4 + n));
        c[2] |= static_cast<uint8_t>(l[0][4 + n] << n | l[1][4 + n] << (4 + n));
    }
    return c;
}

TEST(Hamming3Byte, KnownVectorsAndTheDefinition) {
    Bytes ff(512, 0xFF), one(512, 0x00);
    one[0] = 0x01;
    Bytes code(3);
    ECC_Hamming_3BYTE(ff.data(), code.data(), 1);
    EXPECT_EQ(code, (Bytes{0x00, 0x00, 0x00}));
    ECC_Hamming_3BYTE(one.data(), code.data(), 1);
    EXPECT_EQ(code, (Bytes{0xFF, 0x00, 0x0F}));
    Bytes data(512);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    for (uint32_t width : {1u, 2u}) {
        ECC_Hamming_3BYTE(data.data(), code.data(), width);
        EXPECT_EQ(code, ReferenceCode(data.data(), width == 2)) << width;
    }
}

class OmbriskJobTest : public test::ReserveRoadJobTest {
protected:
    void Road() {
        // On a 16-bit device the table marker's spare byte 1 lies in the mark word.
        Begin(kOmbrisk, {{"Check BB Marker In DataFile", 0}});
        SetImage(RandomImage(kImageBlocks));
        ReserveRoadJobTest::Road({{0, kImageBlocks}, {kT - 5, 5}});
    }
    // Table page p of `table` (its main area) with its codes, marker on page 0.
    static Bytes TablePage(const Bytes& main, uint32_t p, const char* marker) {
        Bytes page(PAGE_BYTES, 0xFF);
        std::copy(main.begin(), main.end(), page.begin());
        for (uint32_t s = 0; s < 4; ++s) {
            const Bytes c = ReferenceCode(page.data() + 512 * s, true);
            for (uint32_t j = 0; j < 3; ++j) page[kMain + ((40 + 3 * s + j) ^ 1)] = c[j];
        }
        if (p == 0) {
            page[kMain + 1] = 0x00;
            std::memcpy(page.data() + PAGE_BYTES - 4, marker, 4);
        }
        return page;
    }
    static Bytes Bbt(const Blocks& bad) {
        Bytes main(kMain, 0xFF);
        for (uint32_t b : bad) main[2 * (b / 8) + ((b % 8) < 4 ? 1 : 0)] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
        return main;
    }
    static Bytes BbmPage(const std::vector<std::pair<uint32_t, uint16_t>>& entries, uint32_t p) {
        Bytes main(kMain, 0xFF);
        for (const auto& [b, v] : entries) {
            if (b / 1024 != p) continue;
            main[(2 * b) % kMain] = static_cast<uint8_t>(v >> 8);
            main[(2 * b) % kMain + 1] = static_cast<uint8_t>(v);
        }
        return main;
    }
    void ExpectTables(int dut, const Blocks& phys, const Blocks& bad,
                      const std::vector<std::pair<uint32_t, uint16_t>>& bbm) {
        const char* markers[] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
        for (uint32_t n = 0; n < 5; ++n) {
            const std::string where = "DUT " + std::to_string(dut) + " " + markers[n];
            if (n < 3) {
                EXPECT_EQ(Flash(dut, phys[n], 0), TablePage(Bbt(bad), 0, markers[n])) << where;
                EXPECT_EQ(Flash(dut, phys[n], 1), Bytes(PAGE_BYTES, 0xFF)) << where;
            } else {
                EXPECT_EQ(Flash(dut, phys[n], 0), TablePage(BbmPage(bbm, 0), 0, markers[n])) << where;
                EXPECT_EQ(Flash(dut, phys[n], 1), TablePage(BbmPage(bbm, 1), 1, markers[n])) << where;
                EXPECT_EQ(Flash(dut, phys[n], 2), Bytes(PAGE_BYTES, 0xFF)) << where;
            }
        }
    }
};

TEST_F(OmbriskJobTest, TablesReplacementsAndMarkersPerSocket) {
    BadBlocks(1, {7, 1022});
    BadBlocks(2, {7, 10, 999});
    BadBlocks(3, {0});
    Road();
    ExpectTables(0, {1023, 1022, 1021, 1020, 1019}, {}, {});
    for (uint32_t b = 0; b < kImageBlocks; ++b) ExpectImageBlock(0, b, b);
    EXPECT_TRUE(Erased(0, 999, 0));

    ExpectTables(1, {1023, 1021, 1020, 1019, 1018}, {7, 1022}, {{7, 0x0000}});
    ExpectImageBlock(1, 7, 999);

    ExpectTables(2, {1023, 1022, 1021, 1020, 1019}, {7, 10, 999}, {{7, 0x0001}, {10, 0x0002}});
    ExpectImageBlock(2, 7, 1000);
    ExpectImageBlock(2, 10, 1001);

    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 3}));
    EXPECT_TRUE(Erased(3, 1, 0));
    EXPECT_EQ(ReadBack(), Image());
}

// The 16-bit device with the template judging the first byte of mark word
// 0 (the table pages set the second): the data-file check stays on, and the
// next job's scan, judging the same byte, finds the factory bad blocks only.
TEST_F(OmbriskJobTest, OnTheSixteenBitDeviceTheFirstByteOfTheMarkWordIsJudged) {
    BadBlocks(1, {7, 1022});
    Begin(kOmbrisk, {{"Special BB Mark Valid", 1}, {"Bad Block Mark Masks", 2}, {"BB: mark mask", 0x00FF}});
    SetImage(RandomImage(kImageBlocks));
    ReserveRoadJobTest::Road({{0, kImageBlocks}, {kT - 5, 5}});
    EXPECT_TRUE(FailedMasks().empty());
    ExpectTables(0, {1023, 1022, 1021, 1020, 1019}, {}, {});
    ExpectTables(1, {1023, 1021, 1020, 1019, 1018}, {7, 1022}, {{7, 0x0000}});
    ExpectImageBlock(1, 7, 999);
    for (uint32_t b = 0; b < kImageBlocks; ++b) ExpectImageBlock(0, b, b);
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(0), Blocks{});
    EXPECT_EQ(ListedBad(1), (Blocks{7, 1022}));
    EXPECT_EQ(Translate(kT - 5), (Blocks{1023, 1023, 1023, 1023}));
}

// On an 8-bit device the mark is spare byte 0, which the table pages leave
// erased: the default settings run, and the next job finds the factory bad blocks only.
TEST_F(OmbriskJobTest, OnAnEightBitDeviceTheDefaultsRun) {
    UseDevice("X8_2048_64");
    BadBlocks(2, {7, 1021});
    Begin(kOmbrisk);
    SetImage(DeviceImage(kImageBlocks));
    ReserveRoadJobTest::Road({{0, kImageBlocks}, {kT - 5, 5}});
    EXPECT_TRUE(FailedMasks().empty());
    for (int dut : {0, 2}) {
        const Bytes nfi = Flash(dut, 1023, 0);
        EXPECT_EQ(nfi[kMain], 0xFF);
        EXPECT_EQ(nfi[kMain + 1], 0x00);
        EXPECT_EQ(std::string(nfi.end() - 4, nfi.end()), "fN0i");
    }
    const Bytes bbt1 = Flash(2, 1020, 0);
    EXPECT_EQ(std::string(bbt1.end() - 4, bbt1.end()), "t1Bb");
    ExpectImageBlock(2, 7, 999);
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(0), Blocks{});
    EXPECT_EQ(ListedBad(2), (Blocks{7, 1021}));
}

// On this build's 16-bit device the table pages' spare byte 1 lies in the mark word.
class OmbriskTest : public bbtest::SchemeFixture {
protected:
    void SetUp() override {
        bbtest::SchemeFixture::SetUp();
        Setting("Check BB Marker In DataFile", 0);
    }
};

TEST_F(OmbriskTest, LayoutOfAFullImage) {
    Build(kOmbrisk);
    ReportBadBlocks({});
    EXPECT_EQ(Translation(0, kT - 6, 6), (Blocks{998, 1023, 1022, 1021, 1020, 1019}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), kT);
    ASSERT_NE(Scheme()->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(Scheme()->GetSpecialBBmark()[0], SBM_AND_0000);
    EXPECT_EQ(Scheme()->GetSpecialBBmark()[63], SBM_END);
}

TEST_F(OmbriskTest, ImageBlocksBehindTheTablesAreNotProgrammed) {
    Build(kOmbrisk, Geometry().ImageBlocks(500));
    auto listed = [&](uint32_t b) {
        const Blocks list = ProgramList();
        return std::binary_search(list.begin(), list.end(), b);
    };
    // T = 480: the tables are logical 475-479, image blocks 480-499 stay out.
    EXPECT_TRUE(listed(479));
    EXPECT_FALSE(listed(480));
    EXPECT_FALSE(listed(499));
    ReportBadBlocks({});
    EXPECT_EQ(Translation(0, 474, 6), (Blocks{474, 1023, 1022, 1021, 1020, 1019}));
    EXPECT_FALSE(listed(480));
    EXPECT_FALSE(listed(1010));
}

TEST_F(OmbriskTest, GeometriesTheLayoutCannotHoldAreRefused) {
    struct Case {
        Geometry geometry;
        const char* message;
    };
    const Case cases[] = {
        {Geometry().ImageBlocks(25), "Ombrisk NAND: the image leaves no room for the five table blocks."},
        {Geometry::X8SmallPage(), "Ombrisk NAND: the spare area has no room for the table page codes."},
        {Geometry::X8LargePage().Blocks(16384).Pages(16), "BBM table is larger than one block"},
        {Geometry().ImageBlocks(1025), "Image blks exceed device blks"},
    };
    for (const Case& c : cases) {
        auto error = ErrorOf([&] { Build(kOmbrisk, c.geometry); });
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
}

}  // namespace
