// "MTK File Trans format" (99): code partitions skip-mapped from block 0 with
// their block tables, boot records and list page, and a file-system area of
// 256-block regions placed by the image's map table, with pattern pages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "MtkPartitionImage.h"
#include "ecc/MtkSpareEcc.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Slice;
using mtktest::Partition;
using mtktest::UNUSED;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

constexpr uint32_t kMtk = 99;
constexpr uint32_t kMain = 2048;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPageBytes * kPages;

// Partitions 1-3 code (2 and 3 with block tables), partition 4 the file
// system at block 20 with two regions and 20 logical blocks: pattern blocks
// 40 and 41, the map table in block 42.
const std::vector<Partition> kParts = {
    {0, 4, 1, 0}, {4, 3, 1, 1}, {8, 10, 1, 1}, {20, 512, 0, 20},
};
// Ten blocks at the start of region 0, ten from usable position 240 on.
std::vector<uint32_t> Table() {
    std::vector<uint32_t> t;
    for (uint32_t j = 0; j < 10; ++j) t.push_back(j);
    for (uint32_t j = 0; j < 10; ++j) t.push_back(240 + j);
    return t;
}

using mtktest::Ecc;
void ExpectNormalSpare(const Bytes& page) { mtktest::ExpectNormalSpare(page, kMain, kPageBytes - kMain); }

class MtkFileTransTest : public bbtest::SchemeFixture {
protected:
    void Settings(const std::vector<Partition>& parts) {
        for (const auto& [name, value] : mtktest::PartitionSettings(parts, "MFlag", false)) Setting(name, value);
    }
    void BuildDefault() {
        Settings(kParts);
        SetImage(mtktest::Image(43, kPageBytes, kMain, kPages, uint64_t{42} * kBlockBytes, Table()));
        Build(kMtk, Geometry::X8LargePage());
    }
    std::string Failure(const std::function<void()>& action) {
        auto error = ErrorOf(action);
        if (!error) return "no error";
        return std::to_string(error->code) + " " + error->message;
    }
};

TEST_F(MtkFileTransTest, ProgramListKeepsCodeFsBlocksAndPatternBlocks) {
    BuildDefault();
    Blocks expected;
    for (uint32_t b = 0; b < 18; ++b) expected.push_back(b);  // code partitions; the gap 18, 19 left out
    for (uint32_t b = 20; b < 42; ++b) expected.push_back(b);  // file-system blocks and the two pattern blocks
    EXPECT_EQ(ProgramList(), expected);
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
}

TEST_F(MtkFileTransTest, CodeSkipsFromBlockZeroAndFsBlocksFallIntoTheirRegions) {
    BuildDefault();
    ASSERT_FALSE(ReportBadBlocks({{0, {2}}, {1, {25}}, {2, {20}}}));
    // DUT 3 has no bad block: code in place, region 0 from 20 (pattern), region 1 from 276.
    EXPECT_EQ(Translation(3, 0, 18), (Blocks{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(Translation(3, 20, 22), (Blocks{21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 277, 278, 279,
                                              280, 281, 282, 20, 276}));
    EXPECT_EQ(Translation(0, 0, 18), (Blocks{0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    // A bad block in region 0 leaves it 243 usable blocks: position 243 moves to region 1.
    EXPECT_EQ(Translation(1, 20, 22), (Blocks{21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 277, 278, 279, 280,
                                              281, 282, 283, 20, 276}));
    // A bad first block moves the pattern block up.
    EXPECT_EQ(Translation(2, 40, 1), (Blocks{21}));
    EXPECT_EQ(Translation(2, 20, 1), (Blocks{22}));
    // The map-table block is not mapped: the last block.
    ClearDebug();
    EXPECT_EQ(Translate(42)[3], 1023u);
    EXPECT_EQ(DebugLines().back(), "unused 42 blk in 3 has called");
}

TEST_F(MtkFileTransTest, BootRecordsListTheFirstPartitionsBlocks) {
    BuildDefault();
    ReportBadBlocks({{0, {2}}});
    const Bytes image = ImagePage(0, 0);
    for (int dut : {0, 3}) {
        SCOPED_TRACE(dut);
        const Bytes page = PageBytes(dut, 0, 0);
        const std::vector<uint16_t> values = dut == 0 ? std::vector<uint16_t>{1, 3, 4, 0, 0, 0}
                                                      : std::vector<uint16_t>{1, 2, 3, 0, 0, 0};
        Bytes expected = image;
        for (uint32_t k = 0; k < 8; ++k)
            for (uint32_t j = 0; j < 6; ++j) StoreLE16(&expected[64 * k + 50 + 2 * j], values[j]);
        EXPECT_EQ(Slice(page, 0, kMain), Slice(expected, 0, kMain));
        EXPECT_EQ(Slice(page, kMain, 44), Slice(image, kMain, 44));
        ExpectNormalSpare(page);
    }
}

TEST_F(MtkFileTransTest, ListPageInTheLastPageOfPartitionTwo) {
    BuildDefault();
    ReportBadBlocks({{0, {2}}});
    const Bytes image = ImagePage(4, 63);
    const Bytes page = PageBytes(0, 4, 63);
    Bytes expected = image;
    StoreLE32(&expected[8], 5);    // partition 2 (index 1) starts on 5
    StoreLE32(&expected[16], 9);   // partition 3
    for (uint32_t j = 3; j <= 10; ++j) StoreLE32(&expected[8 * j], 0);
    std::memcpy(&expected[12], "ENFB", 4);
    std::memcpy(&expected[20], "ENFB", 4);
    StoreLE16(&expected[88], 2);
    EXPECT_EQ(Slice(page, 0, kMain), Slice(expected, 0, kMain));
    ExpectNormalSpare(page);
    // Another page of the block is the image's.
    EXPECT_EQ(Page(4, 62).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(MtkFileTransTest, BlockTablesNameTheBlocksAfterTheTableBlock) {
    BuildDefault();
    ReportBadBlocks({{0, {2}}});
    const Bytes image = ImagePage(8, 0);
    for (int dut : {0, 3}) {
        SCOPED_TRACE(dut);
        const Bytes page = PageBytes(dut, 8, 0);
        Bytes expected = image;
        for (uint32_t k = 0; k < 10; ++k) StoreLE32(&expected[4 * k], 9 + k + (dut == 0 ? 1 : 0));
        EXPECT_EQ(Slice(page, 0, kMain), Slice(expected, 0, kMain));
        ExpectNormalSpare(page);
    }
    // A page past the table is the image's; partition 1 (MFlag 0) has no table.
    EXPECT_EQ(Page(8, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(Page(0, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(MtkFileTransTest, PatternPagesCountTheRegionsBadBlocks) {
    BuildDefault();
    ReportBadBlocks({{1, {25, 300}}, {2, {20}}});
    for (const auto& [dut, block, count] : std::vector<std::tuple<int, uint32_t, uint32_t>>{
             {0, 40, 12}, {1, 40, 13}, {1, 41, 13}, {2, 40, 13}, {2, 41, 12}}) {
        SCOPED_TRACE(testing::Message() << dut << " " << block);
        const Bytes image = ImagePage(block, 0);
        const Bytes page = PageBytes(dut, block, 0);
        Bytes expected = image;
        StoreLE32(&expected[0x40], count);
        StoreLE32(&expected[0x140], count);
        StoreLE32(&expected[kMain + 4], count);
        const Bytes e0 = Ecc(&page[0]), e1 = Ecc(&page[512]);
        std::copy(e0.begin(), e0.end(), expected.begin() + kMain + 8);
        std::copy(e1.begin(), e1.end(), expected.begin() + kMain + 24);
        EXPECT_EQ(page, expected);
    }
    EXPECT_EQ(Page(40, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(Page(30, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(MtkFileTransTest, FileSystemBadBlockLimit) {
    // One region of 256 blocks at 20 with 241 logical blocks: 3 bad blocks allowed.
    std::vector<uint32_t> table;
    for (uint32_t j = 0; j < 241; ++j) table.push_back(j);
    Settings({{0, 4, 1, 0}, {4, 3, 1, 1}, {8, 10, 1, 1}, {20, 256, 0, 241}});
    const Geometry g = Geometry::X8SmallPage();
    SetImage(mtktest::Image(263, 528, 512, 32, uint64_t{262} * g.BlockBytes(), table));
    Build(kMtk, g);
    EXPECT_FALSE(ReportBadBlocks({{0, {30, 31, 275}}, {1, {19, 276}}, {3, {21, 22, 23, 24}}}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(EventLines("Found"), (Lines{"Found too many bad blocks in FS area: 4, on DUT1, max allowed is 3 \n"}));
    // The last region's blocks take the three bad blocks on DUT 0.
    EXPECT_EQ(Translation(0, 20 + 240, 1), (Blocks{263}));
    EXPECT_EQ(Translation(0, 20 + 241, 1), (Blocks{20}));
}

TEST_F(MtkFileTransTest, MalformedImagesAndSettingsAreRefusedBeforeAnythingIsProgrammed) {
    auto table_of = [](uint32_t n, uint32_t step) {
        std::vector<uint32_t> t;
        for (uint32_t j = 0; j < n; ++j) t.push_back(j * step);
        return t;
    };
    const struct {
        const char* name;
        std::vector<Partition> parts;
        uint32_t image_blocks;
        std::vector<uint32_t> table;
        Geometry geometry;
        std::string error;
    } cases[] = {
        {"table beyond the image", kParts, 42, Table(), Geometry::X8LargePage(),
         "553 FS map table: table lies beyond the image"},
        {"more FS blocks than the regions hold", {{0, 4, 1, 0}, {20, 256, 0, 245}}, 2, {}, Geometry::X8LargePage(),
         "553 FS map table: block count exceeds the usable blocks of the FS regions"},
        {"an entry back in an earlier region", kParts, 43,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 244, 245, 246, 247, 248, 249, 250, 251, 252, 3}, Geometry::X8LargePage(),
         "553 FS map table: entry 19 steps back to an earlier FS region"},
        {"entry beyond the last region", kParts, 43, table_of(20, 26), Geometry::X8LargePage(),
         "553 FS map table: entry 19 beyond the last FS region"},
        {"regions beyond the device", {{0, 4, 1, 0}, {800, 512, 0, 1}}, 0, {}, Geometry::X8LargePage(),
         "553 MTK File Trans format: MTK Partition 2 Size: the FS regions exceed the device"},
        {"start beyond the device", {{0, 4, 1, 0}, {1025, 4, 1, 0}}, 0, {}, Geometry::X8LargePage(),
         "553 Partition Address exceeds device size."},
        {"16-bit device", kParts, 43, Table(), Geometry::BuildDevice(),
         "553 MTK File Trans format: 16-bit devices are not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings(c.parts);
        const Partition& fs = c.parts.back();
        const uint64_t table_at = uint64_t{fs.start + fs.flag + fs.size / 256} * kBlockBytes;
        Bytes image = c.image_blocks == 0 ? Bytes(kBlockBytes, 0xFF)
                                          : mtktest::Image(c.image_blocks, kPageBytes, kMain, kPages, 0, {});
        for (size_t j = 0; j < c.table.size(); ++j)
            if (table_at + 4 * j + 4 <= image.size()) StoreLE32(&image[table_at + 4 * j], c.table[j]);
        SetImage(image);
        EXPECT_EQ(Failure([&] { Build(kMtk, c.geometry); }), c.error);
        Destroy();
    }
}

TEST_F(MtkFileTransTest, MissingPartitionSettingIsRefused) {
    Settings(kParts);
    Host().RemoveSetting("MTK Partition 9 CodeFlag");
    EXPECT_EQ(Failure([&] { Build(kMtk, Geometry::X8LargePage()); }), "553 Missing parameter: MTK Partition 9 CodeFlag");
}

TEST_F(MtkFileTransTest, WithoutACodeFlagZeroPartitionEveryPartitionIsCode) {
    std::vector<Partition> parts(16);
    parts[0] = {0, 4, 1, 0};
    parts[1] = {4, 3, 1, 1};
    Settings(parts);
    SetImage(Bytes(8 * kBlockBytes, 0xA5));
    Build(kMtk, Geometry::X8LargePage());
    ReportBadBlocks({{0, {1}}});
    EXPECT_EQ(Translation(0, 0, 8), (Blocks{0, 2, 3, 4, 5, 6, 7, 8}));
    const Bytes list = PageBytes(0, 4, 63);
    EXPECT_EQ(LoadLE32(&list[8]), 5u);
    EXPECT_EQ(LoadLE16(&list[88]), 15u);
    EXPECT_EQ(ProgramList().size(), 1024u);
}

TEST_F(MtkFileTransTest, PrintsItsLifeToTheDebugOutput) {
    ExpectNamedLifetime(kMtk, "MTK File Trans format", "BBMgr_MTK: dtor");
}

}  // namespace
