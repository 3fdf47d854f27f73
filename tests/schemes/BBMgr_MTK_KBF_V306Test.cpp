// "MTK KBF/RU7/GV3 Style V306" (185) on this build's device (x16): a whole
// FMD 5 job in format 1 with a U-image before a closing B-image and a rotated
// partition, the generated pages read in the byte view of an 8-bit device;
// and the code-image rules refused before anything is programmed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/MtkKbfImages.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using namespace test::mtk_kbf;
using Blocks = std::vector<uint32_t>;
using test::Settings;

constexpr uint32_t kV306 = 185;

// Header blocks 0, 1; partition 1 the ex-header partition (blocks 4, 5),
// partition 2 the FOTA block, partition 3 a table partition, partition 4 the
// U-image, partition 5 rotated with a block table, partition 6 the B-image,
// partition 7 the file system: one region of one lead block, the
// mapping-table block and 8 data blocks.
const std::vector<Part> kParts = {{2, 2},          {4, 2},       {6, 1},        {7, 2, 0x01},
                                  {9, 2, 0x10},    {11, 3, 0x41}, {14, 1, 0x80}, {15, 10, 0x04}};

class KbfV306JobTest : public KbfJob {};

TEST_F(KbfV306JobTest, UImageBeforeTheBImageAndARotatedPartitionWholeRoad) {
    BadBlocks(1, {15});   // a code block: the map table's index 15 is skipped
    BadBlocks(2, {101});  // a data block of group 1: reserved entry 11 (block 111)
    BadBlocks(3, TooManyBadBlocks());
    Begin(kV306, Fmd5Settings(kParts));
    SetImage(Fmd5Image(15));
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(EraseProgramVerify({{2, 13}, {16, 9}}), ALG_OK) << LastErrorText();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 3);

    // Code on the map table's indexes (here the physical blocks): partition 0
    // on 0, 1; then 2 .. 4; five left free before partition 3 (10, 11); the
    // U-image on 12, 13; partition 5 on 14, 15, 16 rotated to 15, 16, 14; the
    // B-image on 17. DUT 1 skips its bad 15: 14, 16, 17 rotated to 16, 17, 14.
    for (const auto& [logical, phys] : std::vector<std::pair<uint32_t, uint32_t>>{
             {3, 1}, {5, 3}, {8, 11}, {10, 13}, {12, 16}, {13, 14}, {14, 17}})
        EXPECT_EQ(Flash(0, phys, 5), ImagePage(logical, 5)) << logical;
    EXPECT_EQ(Flash(1, 17, 5), ImagePage(12, 5));
    EXPECT_EQ(Flash(1, 14, 5), ImagePage(13, 5));
    EXPECT_EQ(Flash(1, 18, 5), ImagePage(14, 5));
    for (uint32_t block : {5u, 9u, 18u, 108u}) EXPECT_TRUE(Erased(0, block, 0)) << block;
    EXPECT_TRUE(Erased(1, 19, 0));

    // Partition 5's table in its first block (physical 15): the blocks after it.
    const Bytes table = View(Flash(0, 15, 0));
    EXPECT_EQ((Blocks{View32(table, 0), View32(table, 4), View32(table, 8)}), (Blocks{16, 14, 17}));
    ExpectVersion1Spare(table);
    EXPECT_EQ(View32(View(Flash(1, 16, 0)), 4), 14u);

    // Space page: partitions 3 and 5 counted; the U-image's slot zero; the
    // records name the U-image (12, 13) and the B-image (17, 17).
    const Bytes space = View(Flash(0, 4, 1));
    EXPECT_EQ(View32(space, 4), 2u);
    EXPECT_EQ((Blocks{View32(space, 8), View32(space, 12), View32(space, 16)}), (Blocks{10, 11, 11}));
    EXPECT_EQ(Bytes(space.begin() + 20, space.begin() + 32), Bytes(12, 0));
    EXPECT_EQ((Blocks{View32(space, 32), View32(space, 36), View32(space, 40)}), (Blocks{15, 14, 14}));
    EXPECT_EQ(Bytes(space.begin() + 44, space.begin() + 56), Bytes(12, 0));
    EXPECT_EQ((Blocks{View32(space, 128), View32(space, 132), View32(space, 136), View32(space, 140)}),
              (Blocks{12, 13, 17, 17}));
    uint32_t sum = 0;
    for (uint32_t w = 0; w < 67; ++w) sum += View32(space, 4 * w);
    EXPECT_EQ(View32(space, 268), sum);
    ExpectVersion1Spare(space);

    // List page: the U-image's entry left as the image has it, the B-image not listed.
    const Bytes list = View(Flash(0, 4, 2)), list_image = View(ImagePage(6, 2));
    EXPECT_EQ(View32(list, 8), 0u);
    EXPECT_EQ(View32(list, 24), 10u);
    EXPECT_EQ(std::string(list.begin() + 28, list.begin() + 32), "ENFB");
    EXPECT_EQ(Bytes(list.begin() + 32, list.begin() + 48), Bytes(list_image.begin() + 32, list_image.begin() + 48));
    EXPECT_EQ(View32(list, 56), 15u);
    EXPECT_EQ(View32(list, 72), 0u);
    EXPECT_EQ(View32(list, 160), 3u);

    // The ex-header: filled with the indexes of partition 1 (2, 3) in both
    // blocks; each block keeps its own image bytes around the filled fields.
    for (uint32_t logical : {4u, 5u}) {
        const uint32_t phys = logical - 2;
        const Bytes p0 = View(Flash(0, phys, 0)), p1 = View(Flash(0, phys, 1));
        Bytes expected0 = View(ImagePage(logical, 0));
        StoreLE32(&expected0[kExAddr + 0x20], 2);
        StoreLE32(&expected0[kExAddr + 0x24], 3);
        StoreLE32(&expected0[kExAddr + 0x48], 3);
        EXPECT_EQ(Bytes(p0.begin(), p0.begin() + kMain), Bytes(expected0.begin(), expected0.begin() + kMain)) << logical;
        const Bytes image1 = View(ImagePage(logical, 1));
        EXPECT_EQ(Bytes(p1.begin(), p1.begin() + kMain), Bytes(image1.begin(), image1.begin() + kMain)) << logical;
        ExpectVersion1Spare(p0);
        ExpectVersion1Spare(p1);
    }
    // Boot records: the 32-bit at 0x18 exclusive-or the words of the first
    // block's filled ex-header.
    Bytes ex(128);
    const Bytes e0 = View(Flash(0, 2, 0)), e1 = View(Flash(0, 2, 1));
    std::copy(e0.begin() + kExAddr, e0.begin() + kMain, ex.begin());
    std::copy(e1.begin(), e1.begin() + 28, ex.begin() + 100);
    uint32_t x = 0;
    for (uint32_t w = 0; w < 32; ++w) x ^= View32(ex, 4 * w);
    const Bytes boot = View(Flash(0, 0, 0)), boot_image = View(ImagePage(2, 0));
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(View32(boot, 64 * k + 0x18), View32(boot_image, 64 * k + 0x18) ^ x);

    // The file system: DUT 2's replacement recorded in its mapping table (block 114).
    EXPECT_EQ(Flash(2, 111, 4), ImagePage(18, 4));
    const Bytes map = View(Flash(2, 114, 0));
    EXPECT_EQ(View16(map, 2), 5u);
    EXPECT_EQ(View16(map, 50), 6u);
    const Bytes map0 = View(Flash(0, 114, 0)), map_image = View(ImagePage(16, 0));
    EXPECT_EQ(Bytes(map0.begin(), map0.begin() + kMain), Bytes(map_image.begin(), map_image.begin() + kMain));

    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(1), (Blocks{15}));
    EXPECT_EQ(ListedBad(2), (Blocks{101}));
}

// Format 1, a U-image on the last partition and no B-image: listed like any other.
// The whole image of 44 blocks, longer than the layout (which ends with the
// file system at 24): the blocks past the layout are programmed nowhere.
TEST_F(KbfV306JobTest, ImageLongerThanTheLayoutWholeRoad) {
    BadBlocks(2, {1023});
    Begin(kV306, Fmd5Settings(kParts));
    SetImage(Fmd5Image(15));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    BlockPlacement placed = {{2, 0},   {3, 1},   {4, 2},   {5, 3},   {6, 4},   {7, 10}, {8, 11},
                             {9, 12},  {10, 13}, {11, 15}, {12, 16}, {13, 14}, {14, 17}, {16, 114}};
    for (uint32_t j = 0; j < 8; ++j) placed[17 + j] = 100 + j;
    ExpectEverySocket(placed, {{0, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 2}, {15, 0}, {114, 0}});
    for (uint32_t page = 2; page < 64; ++page) EXPECT_TRUE(Erased(2, 1023, page)) << page;
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(2), (Blocks{1023}));
}

TEST_F(KbfV306JobTest, UImageClosingTheCodePartitionsIsListed) {
    std::vector<Part> parts = kParts;
    parts[4].attr = 0;
    parts[6].attr = 0x10;
    Begin(kV306, Fmd5Settings(parts));
    SetImage(Fmd5Image(15));
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(EraseProgramVerify({{2, 13}, {16, 9}}), ALG_OK) << LastErrorText();
    const Bytes space = View(Flash(0, 4, 1));
    EXPECT_EQ(View32(space, 4), 4u);
    EXPECT_EQ((Blocks{View32(space, 44), View32(space, 48)}), (Blocks{17, 17}));
    EXPECT_EQ(Bytes(space.begin() + 128, space.begin() + 144), Bytes(16, 0xFF));
    EXPECT_EQ(View32(View(Flash(0, 4, 2)), 72), 17u);
}

struct CodeImageCase {
    const char* name;
    uint32_t partition, attr;
    const char* message;
};

class KbfV306CodeImageTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<CodeImageCase> {};

TEST_P(KbfV306CodeImageTest, IsRefusedBeforeAnythingIsProgrammed) {
    std::vector<Part> parts = kParts;
    parts[GetParam().partition].attr = GetParam().attr;
    for (const auto& [name, value] : Fmd5Settings(parts)) Setting(name, value);
    SetImage(Fmd5Image(15));
    EXPECT_EQ(bbtest::Refusal(ErrorOf([&] { Build(kV306, bbtest::Geometry::BuildDevice()); })), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, KbfV306CodeImageTest,
                         ::testing::Values(CodeImageCase{"BImageBeforeTheLast", 3, 0x80, "B-Image is not the last code image"},
                                           CodeImageCase{"UImageWithoutABImage", 6, 0, "U-Image is not the last code image"}),
                         [](const ::testing::TestParamInfo<CodeImageCase>& info) { return std::string(info.param.name); });

}  // namespace
