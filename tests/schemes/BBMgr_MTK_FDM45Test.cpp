// "MTK NAND FDM 4.5" (157): the MediaTek partition layout with reserved
// windows, the FOTA pages of partition 2's first block, tagged list entries
// and the version-2 spare codes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MtkPartitionImage.h"
#include "ecc/MtkSpareEcc.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Slice;
using mtktest::Partition;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

constexpr uint32_t kFdm45 = 157;
constexpr uint32_t kMain = 2048;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPageBytes * kPages;

// Partition 3 (index 2) has a table and a window of 10 blocks, partition 4
// (index 3) is tagged "RESB"; the file system at 20 holds 20 blocks in two
// regions: pattern blocks 40, 41, the map table in block 42.
const std::vector<Partition> kParts = {
    {0, 2, 1, 0, 0}, {2, 2, 1, 0, 0}, {4, 3, 1, 1, 10}, {14, 2, 1, 2, 0}, {20, 512, 0, 0, 20},
};

void ExpectNormalSpare(const Bytes& page) { mtktest::ExpectNormalSpare(page, kMain, kPageBytes - kMain); }

class MtkFdm45Test : public bbtest::SchemeFixture {
protected:
    void BuildLayout(uint32_t feature_set, uint32_t version = 1, const std::vector<Partition>& parts = kParts) {
        for (const auto& [name, value] : mtktest::PartitionSettings(parts, "MRFlag", true)) Setting(name, value);
        Setting("Version", version);
        Setting("Feature set", feature_set);
        std::vector<uint32_t> table;
        for (uint32_t j = 0; j < 20; ++j) table.push_back(j * 20);
        SetImage(mtktest::Image(43, kPageBytes, kMain, kPages, uint64_t{42} * kBlockBytes, table));
        Build(kFdm45, Geometry::X8LargePage());
    }
};

TEST_F(MtkFdm45Test, FotaLayoutStartsEachWindowedPartitionAtThePreviousWindowsEnd) {
    BuildLayout(0);
    Blocks expected = {0, 1, 2, 3, 4, 5, 6, 14, 15};  // 7..13 lie between windows, 16..19 in the gap
    for (uint32_t b = 20; b < 42; ++b) expected.push_back(b);
    EXPECT_EQ(ProgramList(), expected);
    ASSERT_FALSE(ReportBadBlocks({{0, {1}}, {1, {6}}, {2, {5, 6, 7, 8, 9, 10, 11, 12}}}));
    EXPECT_EQ(Translation(0, 0, 7), (Blocks{0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Translation(0, 14, 2), (Blocks{15, 16}));
    // Partition 4 starts 10 blocks after partition 3's first block, whatever lies between.
    EXPECT_EQ(Translation(1, 0, 7), (Blocks{0, 1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(Translation(1, 14, 2), (Blocks{14, 15}));
    // DUT 2: partition 3 ends on 14, past its window 4..13.
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(EventLines("MTK Partition"), (Lines{"MTK Partition 3 exceeds its Max blocks on DUT2 \n"}));
}

TEST_F(MtkFdm45Test, FotaPagesOfPartitionTwo) {
    BuildLayout(0);
    ReportBadBlocks({{0, {1}}});

    const Bytes header = PageBytes(0, 2, 0);
    Bytes expected = ImagePage(2, 0);
    std::memcpy(expected.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(header, expected);  // the image's spare unchanged

    const Bytes space = PageBytes(0, 2, 1);
    expected = ImagePage(2, 1);
    std::vector<uint32_t> words = {LoadLE32(&expected[0]), 2, 5, 7, 5 + 9, 15, 16, 16};
    words.resize(32, 0);
    for (uint32_t w = 0; w < 32; ++w) StoreLE32(&expected[4 * w], words[w]);
    std::memset(&expected[128], 0xFF, 16);
    std::memset(&expected[144], 0, 268 - 144);
    uint32_t sum = 0;
    for (uint32_t w = 0; w < 67; ++w) sum += LoadLE32(&expected[4 * w]);
    StoreLE32(&expected[268], sum);
    EXPECT_EQ(Slice(space, 0, kMain), Slice(expected, 0, kMain));
    ExpectNormalSpare(space);

    const Bytes list = PageBytes(0, 2, 2);
    expected = ImagePage(2, 2);
    StoreLE32(&expected[8], 5);
    std::memcpy(&expected[12], "ENFB", 4);
    StoreLE32(&expected[16 + 8], 15);
    std::memcpy(&expected[16 + 12], "RESB", 4);
    for (uint32_t k = 2; k < 10; ++k) StoreLE32(&expected[16 * k + 8], 0);
    StoreLE32(&expected[160], 2);
    EXPECT_EQ(Slice(list, 0, kMain), Slice(expected, 0, kMain));
    ExpectNormalSpare(list);
    EXPECT_EQ(Page(2, 3).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(MtkFdm45Test, PlainLayoutListsPartitionsOneToTenInTheLastPage) {
    BuildLayout(1);
    ReportBadBlocks({{0, {1}}});
    EXPECT_EQ(Translation(0, 0, 16), (Blocks{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(Page(2, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
    const Bytes list = PageBytes(0, 2, 63);
    Bytes expected = ImagePage(2, 63);
    StoreLE32(&expected[8], 3);
    StoreLE32(&expected[16 + 8], 5);
    std::memcpy(&expected[16 + 12], "ENFB", 4);
    StoreLE32(&expected[32 + 8], 15);
    std::memcpy(&expected[32 + 12], "RESB", 4);
    for (uint32_t k = 3; k < 10; ++k) StoreLE32(&expected[16 * k + 8], 0);
    StoreLE32(&expected[160], 3);
    EXPECT_EQ(Slice(list, 0, kMain), Slice(expected, 0, kMain));
    ExpectNormalSpare(list);
}

TEST_F(MtkFdm45Test, VersionTwoPatternPagesCarryParityInTheFirstTwoChunks) {
    BuildLayout(1, 2);
    ReportBadBlocks({{3, {30}}});
    const Bytes page = PageBytes(3, 40, 0);
    Bytes expected = ImagePage(40, 0);
    StoreLE32(&expected[0x40], 13);
    StoreLE32(&expected[0x140], 13);
    for (uint32_t k = 0; k < 2; ++k) {
        uint8_t* chunk = &expected[kMain + 16 * k];
        make_ecc_256_ECC2(chunk + 8, &expected[512 * k]);
        make_ecc_256_ECC2(chunk + 11, &expected[512 * k + 256]);
        make_ecc_8_ECC2(chunk + 14, chunk);
    }
    EXPECT_EQ(page, expected);
}

TEST_F(MtkFdm45Test, ATableOfExactlyOnePageGetsAnEmptySecondPage) {
    // Small pages: 128 entries per table page.
    std::vector<Partition> parts = {{0, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {2, 128, 1, 1, 0}};
    for (const auto& [name, value] : mtktest::PartitionSettings(parts, "MRFlag", true)) Setting(name, value);
    Setting("Version", 1);
    Setting("Feature set", 1);
    const Geometry g = Geometry::X8SmallPage();
    SetImage(mtktest::Image(131, 528, 512, 32, 0, {}));
    Build(kFdm45, g);
    ReportBadBlocks({{0, {100}}});
    const Bytes first = PageBytes(0, 2, 0);
    for (uint32_t k = 0; k < 128; ++k) EXPECT_EQ(LoadLE32(&first[4 * k]), k + 3 < 100 ? k + 3 : k + 4) << k;
    const Bytes second = PageBytes(0, 2, 1);
    Bytes expected = ImagePage(2, 1);
    const Bytes code = mtktest::Ecc(expected.data());
    std::copy(code.begin(), code.end(), expected.begin() + 512 + 8);
    uint32_t sum = 0;
    for (uint32_t i = 512; i < 526; i += 2) sum += LoadLE16(&expected[i]);
    StoreLE16(&expected[526], static_cast<uint16_t>(sum));
    EXPECT_EQ(second, expected);
    EXPECT_EQ(Page(2, 2).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(MtkFdm45Test, RefusesMissingSettingsAndSixteenBitDevices) {
    for (const auto& [name, value] : mtktest::PartitionSettings(kParts, "MRFlag", true)) Setting(name, value);
    Setting("Version", 1);
    auto error = ErrorOf([&] { Build(kFdm45, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Missing parameter: Feature set");
    Destroy();
    Setting("Feature set", 0);
    error = ErrorOf([&] { Build(kFdm45, Geometry::BuildDevice()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "MTK NAND FDM 4.5: 16-bit devices are not supported");
}

TEST_F(MtkFdm45Test, PrintsItsLifeToTheDebugOutput) {
    ExpectNamedLifetime(kFdm45, "MTK NAND FDM 4.5", "BBMgr_MTK_FDM45: dtor");
}

}  // namespace
