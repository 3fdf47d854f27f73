// "MTK KBF/RU7/GV3 Style" (178) on this build's device (x16): whole jobs of
// the FMD 4 layout in format 2 and the FMD 5 layout in format 1, with the
// generated pages read in the byte view of an 8-bit device; and the image
// structures and settings refused before anything is programmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/MtkKbfImages.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using namespace test::mtk_kbf;
using Blocks = std::vector<uint32_t>;
using test::Settings;

constexpr uint32_t kKbf = 178;
constexpr uint32_t UNUSED = 0xFFFFFFFF;

// ---- FMD 4, format 2 ----

class KbfJobTest : public KbfJob {};

TEST_F(KbfJobTest, Fmd4FormatTwoWholeRoad) {
    BadBlocks(0, {1});
    BadBlocks(1, {5});
    BadBlocks(2, {45});
    BadBlocks(3, TooManyBadBlocks());
    Begin(kKbf, Fmd4Settings());
    SetImage(Fmd4Image());
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(EraseProgramVerify({{2, 13}, {20, 22}}), ALG_OK) << LastErrorText();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 3);

    // DUT 0: header blocks not programmed, code from physical 0 skipping 1;
    // partition 3 at partition 2's first block + 6.
    EXPECT_EQ(Flash(0, 2, 5), ImagePage(3, 5));
    EXPECT_EQ(Flash(0, 8, 0), ImagePage(9, 0));
    EXPECT_EQ(Flash(0, 11, 0), ImagePage(10, 0));
    EXPECT_EQ(Flash(0, 15, 3), ImagePage(14, 3));
    EXPECT_TRUE(Erased(0, 9, 0));
    EXPECT_TRUE(Erased(0, 16, 0));
    // DUT 1: bad 5 inside partition 2's window: partition 3 still at 4 + 6.
    EXPECT_EQ(Flash(1, 8, 0), ImagePage(9, 0));
    EXPECT_EQ(Flash(1, 10, 0), ImagePage(10, 0));

    const Bytes boot = View(Flash(0, 0, 0));
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(View16(boot, 64 * k + 0x32), 2u);
        EXPECT_EQ(View16(boot, 64 * k + 0x34), 3u);
        EXPECT_EQ(View16(boot, 64 * k + 0x36), 0u);
    }
    ExpectVersion1Spare(boot);

    Bytes header = View(ImagePage(5, 0));
    std::memcpy(header.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(View(Flash(0, 4, 0)), header);

    const Bytes space = View(Flash(0, 4, 1));
    EXPECT_EQ(View32(space, 4), 3u);
    const std::vector<uint32_t> slots = {5, 8, 10, 11, 13, 13, 14, 15, 15, 0, 0, 0};
    for (uint32_t w = 0; w < slots.size(); ++w) EXPECT_EQ(View32(space, 8 + 4 * w), slots[w]) << w;
    EXPECT_EQ(Bytes(space.begin() + 128, space.begin() + 144), Bytes(16, 0xFF));
    uint32_t sum = 0;
    for (uint32_t w = 0; w < 67; ++w) sum += View32(space, 4 * w);
    EXPECT_EQ(View32(space, 268), sum);
    ExpectVersion1Spare(space);

    const Bytes list = View(Flash(0, 4, 2));
    const Bytes list_image = View(ImagePage(5, 2));
    EXPECT_EQ(View32(list, 8), 5u);
    EXPECT_EQ(std::string(list.begin() + 12, list.begin() + 16), "ENFB");
    EXPECT_EQ(View32(list, 24), 11u);
    EXPECT_EQ(std::string(list.begin() + 28, list.begin() + 32), "RESB");
    EXPECT_EQ(View32(list, 40), 14u);
    EXPECT_EQ(View32(list, 56), 0u);
    EXPECT_EQ(Bytes(list.begin() + 60, list.begin() + 64), Bytes(list_image.begin() + 60, list_image.begin() + 64));
    EXPECT_EQ(View32(list, 160), 3u);

    const Bytes table = View(Flash(0, 14, 0));
    EXPECT_EQ(View32(table, 0), 15u);
    EXPECT_EQ(View32(table, 4), UNUSED);  // the block after the partition has no block
    ExpectVersion1Spare(table);

    // File system: region 0 from 40 with its pattern block, region 1 from 296.
    EXPECT_EQ(Flash(0, 41, 0), ImagePage(20, 0));
    EXPECT_EQ(Flash(0, 297, 2), ImagePage(34, 2));
    EXPECT_EQ(Flash(2, 46, 0), ImagePage(24, 0));  // past DUT 2's bad block 45
    for (int dut : {0, 2}) {
        Bytes pattern = View(ImagePage(42, 0));  // the template, not the pattern block's own page
        const uint32_t count = dut == 2 ? 13 : 12;
        StoreLE32(&pattern[0x40], count);
        StoreLE32(&pattern[0x140], count);
        for (uint32_t k = 0; k < 4; ++k) GetECCVal(&pattern[512 * k], &pattern[kMain + 16 * k + 8]);
        StoreLE32(&pattern[kMain + 4], 0);
        EXPECT_EQ(View(Flash(dut, 40, 0)), pattern) << dut;
    }
    EXPECT_TRUE(Erased(0, 303, 0));

    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(ListedBad(0), (Blocks{1}));
    EXPECT_EQ(ListedBad(2), (Blocks{45}));
}

// A "Max Blks" that the layout does not use (partition 0's in format 2) may
// be anything; one it uses is refused when it passes the device (the table
// of refused settings below).
TEST_F(KbfJobTest, Fmd4UnusedMaxBlksBeyondTheDeviceRuns) {
    Settings s = Fmd4Settings();
    s["MTK Partition 0 Max Blks"] = 0xFFFFFFFF;
    Begin(kKbf, s);
    SetImage(Fmd4Image());
    ASSERT_EQ(Road({{2, 13}, {20, 22}}), "");
    for (int dut = 0; dut < 4; ++dut) {
        EXPECT_EQ(Flash(dut, 2, 5), ImagePage(4, 5)) << dut;
        EXPECT_EQ(Flash(dut, 10, 0), ImagePage(10, 0)) << dut;  // partition 3 at partition 2's first block + 6
        EXPECT_EQ(Flash(dut, 41, 0), ImagePage(20, 0)) << dut;
    }
}

// ---- FMD 5, format 1 ----
// Header blocks 0, 1; partition 1 the ex-header partition (the ex-header
// 100 bytes before the end of page 0 of blocks 4 and 5), partition 2 the
// FOTA block, partition 4 with a block table, partition 5 the file system:
// one region of one lead block, the mapping-table block and 8 data blocks.
const std::vector<Part> kFmd5Parts = {{2, 2}, {4, 2}, {6, 1}, {7, 2, 0x01}, {9, 2, 0x01}, {11, 10, 0x04}};
Settings Fmd5Settings() { return test::mtk_kbf::Fmd5Settings(kFmd5Parts); }
Bytes Fmd5Image() { return test::mtk_kbf::Fmd5Image(11); }

TEST_F(KbfJobTest, Fmd5FormatOneWholeRoad) {
    BadBlocks(1, {101});
    BadBlocks(2, {114});
    BadBlocks(3, TooManyBadBlocks());
    Begin(kKbf, Fmd5Settings());
    SetImage(Fmd5Image());
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(EraseProgramVerify({{2, 9}, {12, 9}}), ALG_OK) << LastErrorText();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);

    // Code: partition 0 from physical 0, then the map table's indexes from
    // the entry after partition 0's last block; five left free before partition 3.
    EXPECT_EQ(Flash(0, 1, 3), ImagePage(3, 3));
    EXPECT_EQ(Flash(0, 2, 7), ImagePage(4, 7));
    EXPECT_EQ(Flash(0, 3, 7), ImagePage(5, 7));
    EXPECT_EQ(Flash(0, 11, 0), ImagePage(8, 0));
    EXPECT_EQ(Flash(0, 13, 5), ImagePage(10, 5));
    for (uint32_t block : {5u, 9u, 108u}) EXPECT_TRUE(Erased(0, block, 0)) << block;
    // The file system: data blocks on the table's blocks; DUT 1's bad 101
    // (group 1) takes reserved entry 11 (block 111), the mapping table the
    // highest group-0 entry (114; 112 on DUT 2, whose 114 is bad).
    EXPECT_EQ(Flash(0, 100, 0), ImagePage(13, 0));
    EXPECT_EQ(Flash(1, 111, 4), ImagePage(14, 4));
    EXPECT_EQ(View(Flash(2, 112, 0)).at(100), View(ImagePage(12, 0)).at(100));
    EXPECT_TRUE(Erased(0, 112, 0));

    // The ex-header: 100 bytes at the end of page 0 and 28 at the start of
    // page 1 of blocks 4 and 5 (physical 2 and 3), filled with the indexes.
    Bytes ex(128);
    const Bytes p0 = View(Flash(0, 2, 0)), p1 = View(Flash(0, 2, 1));
    std::copy(p0.begin() + kExAddr, p0.begin() + kMain, ex.begin());
    std::copy(p1.begin(), p1.begin() + 28, ex.begin() + 100);
    EXPECT_EQ(View32(ex, 0x20), 2u);
    EXPECT_EQ(View32(ex, 0x24), 3u);
    EXPECT_EQ(View32(ex, 0x48), 3u);
    const Bytes image_ex0 = View(ImagePage(4, 0));
    EXPECT_EQ(Bytes(ex.begin(), ex.begin() + 0x20), Bytes(image_ex0.begin() + kExAddr, image_ex0.begin() + kExAddr + 0x20));
    ExpectVersion1Spare(p0);
    ExpectVersion1Spare(p1);
    EXPECT_EQ(View(Flash(0, 3, 1)).at(27), p1.at(27));  // the second ex-header block carries the same bytes
    EXPECT_EQ(Flash(0, 2, 2), ImagePage(4, 2));

    // Boot records: the 32-bit at 0x18 exclusive-or the ex-header's words.
    uint32_t x = 0;
    for (uint32_t w = 0; w < 32; ++w) x ^= View32(ex, 4 * w);
    const Bytes boot = View(Flash(0, 0, 0)), boot_image = View(ImagePage(2, 0));
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(View32(boot, 64 * k + 0x18), View32(boot_image, 64 * k + 0x18) ^ x);
        EXPECT_EQ(View16(boot, 64 * k + 0x32), 1u);
        EXPECT_EQ(View16(boot, 64 * k + 0x34), 0u);
    }

    // FOTA pages of partition 2 (index 4): space page from partition 3 on,
    // list page from partition 2 with its first entry left 0.
    const Bytes space = View(Flash(0, 4, 1));
    EXPECT_EQ(View32(space, 4), 2u);
    EXPECT_EQ((std::vector<uint32_t>{View32(space, 8), View32(space, 12), View32(space, 20)}),
              (std::vector<uint32_t>{10, 11, 12}));
    const Bytes list = View(Flash(0, 4, 2));
    EXPECT_EQ(View32(list, 8), 0u);
    EXPECT_EQ(View32(list, 24), 10u);
    EXPECT_EQ(View32(list, 40), 12u);
    EXPECT_EQ(View32(list, 160), 3u);
    // Partition 4's table (the table partitions of format 1 start at 4).
    EXPECT_EQ(View32(View(Flash(0, 12, 0)), 0), 13u);
    EXPECT_EQ(Flash(0, 10, 0), ImagePage(7, 0));

    // DUT 1's mapping table: repl_ord 5 at byte 2, next_ord 6 at 64 - 16 + 2.
    const Bytes map = View(Flash(1, 114, 0));
    const Bytes map_image = View(ImagePage(12, 0));
    EXPECT_EQ(View16(map, 2), 5u);
    EXPECT_EQ(View16(map, 50), 6u);
    EXPECT_EQ(View16(map, 0), View16(map_image, 0));
    for (uint32_t k = 0; k < 4; ++k) {
        Bytes code(4);
        GetECCVal(&map[512 * k], code.data());
        EXPECT_EQ(Bytes(map.begin() + kMain + 16 * k + 8, map.begin() + kMain + 16 * k + 12), code) << k;
    }
    EXPECT_EQ(View32(map, kMain + 4), View32(map_image, kMain + 4));  // FMD 5: no value in the spare
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(ListedBad(1), (Blocks{101}));
}

// The whole image of 44 blocks, longer than the layout (which ends with the
// file system at 20; the map table lies in block 40): the blocks past the
// layout are programmed nowhere, the device's last block least of all.
TEST_F(KbfJobTest, Fmd5ImageLongerThanTheLayoutWholeRoad) {
    BadBlocks(2, {1023});
    Begin(kKbf, Fmd5Settings());
    SetImage(Fmd5Image());
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    BlockPlacement placed = {{2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 10}, {8, 11}, {9, 12}, {10, 13}, {12, 114}};
    for (uint32_t j = 0; j < 8; ++j) placed[13 + j] = 100 + j;
    ExpectEverySocket(placed, {{0, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 2}, {12, 0}, {114, 0}});
    for (uint32_t page = 2; page < 64; ++page) EXPECT_TRUE(Erased(2, 1023, page)) << page;
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(2), (Blocks{1023}));
}

TEST_F(KbfJobTest, FormatOneWithFmd4FailsEverySocket) {
    Settings s = Fmd5Settings();
    s["FMD Version"] = 0;
    Begin(kKbf, s);
    SetImage(Fmd5Image());
    ASSERT_FALSE(InitializeError());
    // No socket is left: the power-up ends with the failure.
    EXPECT_NE(PowerUp(), ALG_OK);
    EXPECT_EQ(Host().SocketFailures().size(), 4u);
    // Format 1 reads no physical file-system start: every code block lies above it.
    EXPECT_EQ(std::count_if(Host().EventLog().begin(), Host().EventLog().end(),
                            [](const std::string& line) { return line.rfind("FS Image start after 0, on DUT", 0) == 0; }),
              4);
}

// ---- image structures and settings refused before anything is programmed ----

struct BadImageCase {
    const char* name;
    bool fmd5;
    std::function<void(Settings&, Bytes&)> spoil;
    std::string message;
};
void PrintTo(const BadImageCase& c, std::ostream* os) { *os << c.name; }

class KbfBadImageTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<BadImageCase> {};

void PutRegionField(Bytes& image, uint32_t word, uint32_t value) { PutView32(image, uint64_t{11} * kBlockBytes + 4 * word, value); }

TEST_P(KbfBadImageTest, IsRefusedWithTheFieldNamed) {
    const BadImageCase& c = GetParam();
    Settings settings = c.fmd5 ? Fmd5Settings() : Fmd4Settings();
    Bytes image = c.fmd5 ? Fmd5Image() : Fmd4Image();
    c.spoil(settings, image);
    for (const auto& [name, value] : settings) Setting(name, value);
    SetImage(image);
    auto error = ErrorOf([&] { Build(kKbf, bbtest::Geometry::BuildDevice()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KbfBadImageTest,
    ::testing::Values(
        BadImageCase{"no partitions", false, [](Settings& s, Bytes&) { s["Max Partitions"] = 0; },
                     "Image Error: Number of Partitions set to 0."},
        BadImageCase{"more partitions than the tables hold", false, [](Settings& s, Bytes&) { s["Max Partitions"] = 17; },
                     "Max Partitions 17 exceeds 16"},
        BadImageCase{"start beyond the device", false, [](Settings& s, Bytes&) { s["MTK Partition 3 Start"] = 1025; },
                     "Partition Address exceeds device size."},
        BadImageCase{"size beyond the device", false, [](Settings& s, Bytes&) { s["MTK Partition 4 Size"] = 1020; },
                     "MTK Partition 4 Size exceeds device size"},
        BadImageCase{"size all ones", false, [](Settings& s, Bytes&) { s["MTK Partition 3 Size"] = 0xFFFFFFFF; },
                     "MTK Partition 3 Size exceeds device size"},
        BadImageCase{"reserved window beyond the device", false,
                     [](Settings& s, Bytes&) { s["MTK Partition 2 Max Blks"] = 0xFFFFFFFF; },
                     "MTK Partition 2 Max Blks exceeds device size"},
        BadImageCase{"FMD5 reserved window beyond the device", true,
                     [](Settings& s, Bytes&) { s["MTK Partition 3 Max Blks"] = 1025; },
                     "MTK Partition 3 Max Blks exceeds device size"},
        BadImageCase{"map table beyond the image", false, [](Settings&, Bytes& i) { i.resize(42 * kBlockBytes); },
                     "Map Table Offset: the map table lies beyond the image"},
        BadImageCase{"map table entries not ascending", false,
                     [](Settings&, Bytes& i) { PutView32(i, kFmd4Table + 4 + 4 * 3, 2); },
                     "FS map table: entry 3 does not ascend"},
        BadImageCase{"map table count too large", false, [](Settings&, Bytes& i) { PutView32(i, kFmd4Table, 489); },
                     "FS map table: block count exceeds the usable blocks of the FS regions"},
        BadImageCase{"map table entry past the regions", false,
                     [](Settings&, Bytes& i) { PutView32(i, kFmd4Table + 4 + 4 * 19, 488); },
                     "FS map table: entry 19 beyond the last FS region"},
        BadImageCase{"regions beyond the device", false,
                     [](Settings& s, Bytes&) { s["FielSystem Start Physical Block"] = 600; },
                     "FileSystem Physical number of Blocks: the FS regions exceed the device"},
        BadImageCase{"FMD5 map count beyond the device", true, [](Settings&, Bytes& i) { PutView32(i, kMapTableMain, 5000); },
                     "FMD5 map table count 5000 exceeds the device"},
        BadImageCase{"FMD5 map entry beyond the device", true,
                     [](Settings&, Bytes& i) { PutView32(i, MainToImage(kMapTableMain + 4 + 4 * 7), 1024); },
                     "FMD5 map table: entry 7 names a block beyond the device"},
        BadImageCase{"region longer than its partition", true, [](Settings&, Bytes& i) { PutRegionField(i, 3, 9); },
                     "FS region 0 at block 11: LeadBlkNum and DataBlknum exceed the FS partition"},
        BadImageCase{"no groups", true, [](Settings&, Bytes& i) { PutRegionField(i, 1, 0); },
                     "FS region 0 at block 11: GroupNum out of range"},
        BadImageCase{"more groups than table slots", true, [](Settings&, Bytes& i) { PutRegionField(i, 1, 9); },
                     "FS region 0 at block 11: GroupNum out of range"},
        BadImageCase{"more data blocks than entries", true, [](Settings&, Bytes& i) { PutRegionField(i, 2, 7); },
                     "FS region 0 at block 11: DataBlknum exceeds PhysicalBlkNum"},
        BadImageCase{"reserved entries past the table", true, [](Settings&, Bytes& i) { PutRegionField(i, 5, 17); },
                     "FS region 0 at block 11: RvdBlkStartAddr exceeds PhysicalBlkNum"},
        BadImageCase{"mapping table too small", true, [](Settings&, Bytes& i) { PutRegionField(i, 7, 8); },
                     "FS region 0 at block 11: mapping_table_size out of range"},
        BadImageCase{"table larger than the region", true, [](Settings&, Bytes& i) { PutRegionField(i, 2, 400000); },
                     "FS region 0 at block 11: PhysicalBlkNum exceeds the region"},
        BadImageCase{"table entry beyond the device", true,
                     [](Settings&, Bytes& i) { PutRegionField(i, 12 + 3, 1024u << 8); },
                     "FS region 0 at block 11: block table entry 3 names a block beyond the device"},
        BadImageCase{"data entry of no group", true, [](Settings&, Bytes& i) { PutRegionField(i, 12 + 2, 102u << 8 | 2); },
                     "FS region 0 at block 11: block table entry 2 has a group beyond GroupNum"},
        BadImageCase{"ex-header past its block", true, [](Settings& s, Bytes&) { s["Ex-Header Addr"] = 64 * kMain - 100; },
                     "Ex-Header Addr: the ex-header exceeds its block"},
        BadImageCase{"U-image before the last code partition", true,
                     [](Settings& s, Bytes&) { s["MTK Partition 2 Attribute"] = 0x10; }, "U-Image is not the last code image"}),
    [](const ::testing::TestParamInfo<BadImageCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

class KbfTest : public bbtest::SchemeFixture {};

TEST_F(KbfTest, PrintsItsLifeToTheDebugOutput) {
    ExpectNamedLifetime(kKbf, "MTK KBF/RU7/GV3 Style", "BBMgr_MTK_KBF: dtor");
}

}  // namespace
