// "MTK KBF/RU7/GV3 Style V310" (232) on this build's device (x16): the layout
// comes from the image's IM header and tables. Whole jobs with the flash
// checked in 528-byte sectors and the generated pages' BCH parity, a second
// job on devices that carry the remark block, and a table of malformed
// images refused before anything is programmed.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ecc/MtkSectorBch.h"
#include "support/HostErrors.h"
#include "support/MtkKbfImages.h"
#include "support/MtkV310Image.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using namespace test::mtk_kbf;
using test::mtk_kbf::v310::Layout;
using test::mtk_kbf::v310::Rec;
using Blocks = std::vector<uint32_t>;
using test::Settings;

constexpr uint32_t kV310 = 232;
constexpr uint32_t P = 64;
constexpr uint32_t UNUSED = 0xFFFFFFFF;

// The image page in 528-byte sectors, in the byte view of an 8-bit device;
// `parity` adds each sector's BCH parity.
Bytes Sectors(const Bytes& view, bool parity) {
    Bytes out = view;
    for (uint32_t k = 0; k < 4; ++k) {
        std::copy(view.begin() + 512 * k, view.begin() + 512 * (k + 1), out.begin() + 528 * k);
        std::copy(view.begin() + kMain + 16 * k, view.begin() + kMain + 16 * (k + 1), out.begin() + 528 * k + 512);
        if (parity) ecc::make_ecc_512_4bit_v31(&out[528 * k]);
    }
    return out;
}
// A generated page of the flash back in the image's page layout (main bytes first), in the view.
Bytes Unsectored(const Bytes& flash_view) {
    Bytes page = flash_view;
    for (uint32_t k = 0; k < 4; ++k) {
        std::copy(flash_view.begin() + 528 * k, flash_view.begin() + 528 * k + 512, page.begin() + 512 * k);
        std::copy(flash_view.begin() + 528 * k + 512, flash_view.begin() + 528 * (k + 1), page.begin() + kMain + 16 * k);
    }
    return page;
}

// The view with little-endian 32-bit fields at the byte offsets given.
using Fields = std::vector<std::pair<uint32_t, uint32_t>>;
Bytes With32(Bytes view, const Fields& fields) {
    for (const auto& [at, v] : fields) StoreLE32(&view[at], v);
    return view;
}
// A space page: the words given, then the sum of words 0..66 in word 67.
Bytes SpacePage(Bytes view, const Fields& words) {
    for (const auto& [w, v] : words) StoreLE32(&view[4 * w], v);
    uint32_t sum = 0;
    for (uint32_t w = 0; w < 67; ++w) sum += View32(view, 4 * w);
    StoreLE32(&view[268], sum);
    return view;
}

// The job of this format: the pages go out in 528-byte sectors, so the
// image's byte 2048 is sector data, not a mark the module could check.
const Settings kJob = {{"Check BB Marker In DataFile", 0}};

// Factory bad blocks marked where both the module's scan and the scheme's page check look.
class KbfV310JobTest : public test::SchemeJobTest {
protected:
    void Bad(int dut, Blocks blocks) {
        BadBlocks(dut, blocks);
        Faults(dut).bad_marks = {{256, 0x0000}, {1024, 0x0000}};
    }
    // The flash of an image page: its sectors, no parity.
    void ExpectImagePage(int dut, uint32_t phys, uint32_t logical, uint32_t page) {
        EXPECT_EQ(View(Flash(dut, phys, page)), Sectors(View(ImagePage(logical, page)), false))
            << "DUT " << dut << " block " << phys << " page " << page;
    }
    // A generated page: `expected` (view, page layout) in sectors with parity.
    void ExpectGenerated(int dut, uint32_t phys, uint32_t page, const Bytes& expected) {
        EXPECT_EQ(View(Flash(dut, phys, page)), Sectors(expected, true)) << "DUT " << dut << " block " << phys;
    }
    Bytes Generated(int dut, uint32_t phys, uint32_t page) { return Unsectored(View(Flash(dut, phys, page))); }
};

TEST_F(KbfV310JobTest, ImageLayoutWholeRoad) {
    Bad(1, {3, 23});          // a boot block and a code block
    Bad(2, {7, 201, 1023});   // a CBR block, a data block of group 1, the top block
    BadBlocks(3, TooManyBadBlocks());
    Begin(kV310, kJob);
    SetImage(Layout().Image());
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(EraseProgramVerify({{0, 9}, {11, 9}, {21, 9}}), ALG_OK) << LastErrorText();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 3);

    // Boot region 0 on physical 0, 1; region 1 on the list's indexes 2, 3
    // (DUT 1: 2, 4); the CBR on indexes 6..9 (DUT 2: its bad 7 replaced by
    // index 10, block 20, after the 2c CBR blocks); image 1 on 12.. (blocks
    // 22..; DUT 1 skips 23); the U-image on 17, 18 (27, 28); image 3 on 19..21
    // (29..31) rotated: 16 -> 31, 17 -> 29, 18 -> 30; the B-image on 32.
    for (const auto& [logical, phys] : std::vector<std::pair<uint32_t, uint32_t>>{
             {2, 1}, {4, 3}, {6, 7}, {8, 9}, {12, 23}, {13, 24}, {14, 27}, {15, 28}, {16, 31}, {17, 29}, {18, 30}, {19, 32}})
        ExpectImagePage(0, phys, logical, 5);
    ExpectImagePage(1, 4, 4, 5);
    ExpectImagePage(1, 24, 12, 5);
    ExpectImagePage(1, 25, 13, 5);
    ExpectImagePage(2, 20, 6, 5);
    for (uint32_t block : {5u, 10u, 25u, 26u, 33u, 208u}) EXPECT_TRUE(Erased(0, block, 0)) << block;
    // The file system: data on the table's blocks 200.., the mapping table
    // on the highest group-0 entry (214); DUT 2's bad 201 takes entry 11 (211).
    ExpectImagePage(0, 200, 22, 3);
    ExpectImagePage(0, 207, 29, 3);
    ExpectImagePage(2, 211, 23, 3);
    ExpectImagePage(0, 214, 21, 0);  // no replacement: the image's table

    // The remark block: the last good block, "REMARKED BLOCK" and 0x1234 at byte 512.
    for (const auto& [dut, phys] : std::vector<std::pair<int, uint32_t>>{{0, 1023}, {2, 1022}}) {
        const Bytes remark = View(Flash(dut, phys, 0));
        Bytes expected(kPageBytes, 0xFF);
        std::copy_n("REMARKED BLOCK", 14, expected.begin());
        expected[512] = 0x34;
        expected[513] = 0x12;
        EXPECT_EQ(remark, expected) << dut;
        EXPECT_EQ(Flash(dut, phys, 1), Bytes(kPageBytes, 0xFF));
    }

    // Boot-ROM layout page: region 1's first page and end page (128, 384).
    Bytes boot = View(ImagePage(1, 1));
    for (uint32_t at : {12u, 28u}) StoreLE32(&boot[at], 2 * P);
    for (uint32_t at : {16u, 32u}) StoreLE32(&boot[at], 6 * P);
    ExpectGenerated(0, 0, 1, boot);
    EXPECT_EQ(View32(Generated(1, 0, 1), 12), 2 * P);  // DUT 1: region 1 still from index 2

    // CBR page: the first index after the boot regions.
    Bytes cbr = View(ImagePage(5, 0));
    StoreLE32(&cbr[64], 6);
    ExpectGenerated(0, 6, 0, cbr);

    // List page: 5, 6, 11; image 1 at pages 768 .. 1087, image 3 at 1216 .. 1407; U and B left as the image has them.
    ExpectGenerated(0, 6, 2,
                    With32(View(ImagePage(5, 2)),
                           {{20, 5}, {24, 6}, {28, 11}, {52, 12 * P}, {56, 17 * P - 1}, {84, 19 * P}, {88, 22 * P - 1}}));

    // Space page: image 1's slot (12, 14, 16), image 3's (19, 21, 21); the
    // U-image (17, 18) and the B-image (22, 22) in words 32..35; the sum.
    ExpectGenerated(0, 6, 3,
                    SpacePage(View(ImagePage(5, 3)), {{2, 12}, {3, 14}, {4, 16}, {8, 19}, {9, 21}, {10, 21}, {32, 17},
                                                      {33, 18}, {34, 22}, {35, 22}}));
    EXPECT_EQ(View32(Generated(1, 6, 3), 12), 15u);  // DUT 1: image 1 ends one index later

    // Block tables: the indexes of the blocks after each table block.
    Bytes table1 = View(ImagePage(11, 0));
    for (uint32_t t = 0; t < 3; ++t) StoreLE32(&table1[4 * t], (Blocks{13, 14, 17})[t]);
    ExpectGenerated(0, 22, 0, table1);
    EXPECT_EQ(View32(Generated(1, 22, 0), 0), 14u);
    Bytes table3 = View(ImagePage(16, 0));
    for (uint32_t t = 0; t < 3; ++t) StoreLE32(&table3[4 * t], (Blocks{19, 20, 22})[t]);
    ExpectGenerated(0, 31, 0, table3);
    ExpectImagePage(0, 22, 11, 1);  // past the table's entries: image data

    // DUT 2's mapping table: entry 11 / 2 groups = 5 at byte 2, 6 at 64 - 16 + 2.
    Bytes map = View(ImagePage(21, 0));
    StoreLE16(&map[2], 5);
    StoreLE16(&map[50], 6);
    ExpectGenerated(2, 214, 0, map);

    // A later power-up reads the programmed blocks' sector data where the
    // module looks for marks: a later job uses the page check of the next test.
    EXPECT_EQ(ListedBad(1), (Blocks{3, 23}));
    EXPECT_EQ(ListedBad(2), (Blocks{7, 201, 1023}));
}

// A later job on devices this scheme programmed: the page check finds each
// socket's remark block and the scheme's own bad-block information is used.
TEST_F(KbfV310JobTest, SecondJobRecognisesTheRemarkBlock) {
    Bad(0, {1023});
    Bad(1, {23});
    Bad(2, {201, 1022, 1023});
    Begin(kV310, test::operator+(kJob, {{"bad block detection", 2}}));
    SetImage(Layout().Image());
    ASSERT_EQ(Road({{0, 9}, {11, 9}, {21, 9}}), "");
    // A fresh device reads erased at its top block: the module's scan is used.
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(View(Flash(2, 1021, 0))[0], 'R');

    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_FALSE(test::Contains(Host().EventLog(), "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(ListedBad(0), (Blocks{1023}));
    EXPECT_EQ(ListedBad(1), (Blocks{23}));
    EXPECT_EQ(ListedBad(2), (Blocks{201, 1022, 1023}));
    EXPECT_EQ(ListedBad(3), (Blocks{}));
    EXPECT_EQ(Translate(0), (Blocks{1022, 1023, 1021, 1023}));
}

// The same layout on an 8-bit device: no byte exchange, the mark two bytes
// low byte first, and a later job that finds the remark blocks.
TEST_F(KbfV310JobTest, EightBitDeviceWholeRoadAndSecondJob) {
    UseDevice("X8_2048_64");
    for (int dut : {1, 2}) {
        BadBlocks(dut, {23u + static_cast<uint32_t>(dut), 1023});
        Faults(dut).bad_marks = {{512, 0x00}, {513, 0x00}, {2048, 0x00}, {2053, 0x00}};
    }
    Layout layout;
    layout.header[2] = 8;
    Begin(kV310, test::operator+(kJob, {{"bad block detection", 2}}));
    SetImage(layout.Image(true));
    ASSERT_EQ(Road({{0, 9}, {11, 9}, {21, 9}}), "");

    Bytes remark(kPageBytes, 0xFF);
    std::copy_n("REMARKED BLOCK", 14, remark.begin());
    remark[512] = 0x34;
    remark[513] = 0x12;
    EXPECT_EQ(Flash(0, 1023, 0), remark);
    EXPECT_EQ(Flash(1, 1022, 0), remark);
    Bytes cbr = ImagePage(5, 0);
    StoreLE32(&cbr[64], 6);
    EXPECT_EQ(Flash(0, 6, 0), Sectors(cbr, true));
    // DUT 1's bad 24 moves image 1's last block to index 15 (block 25).
    EXPECT_EQ(Flash(1, 25, 4), Sectors(ImagePage(13, 4), false));
    Bytes table1 = ImagePage(11, 0);
    for (uint32_t t = 0; t < 3; ++t) StoreLE32(&table1[4 * t], (Blocks{13, 15, 17})[t]);
    EXPECT_EQ(Flash(1, 22, 0), Sectors(table1, true));

    std::vector<uint16_t> expected(PageBytes()), mask(PageBytes());
    int page = -1;
    Scheme().BB_MarkQueryPage(1, 5, page, expected.data(), mask.data());
    EXPECT_EQ((std::vector<uint16_t>{expected[512], expected[513], mask[512], mask[513], mask[514]}),
              (std::vector<uint16_t>{0x34, 0x12, 0xFF00, 0xFF00, 0xFFFF}));

    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_FALSE(test::Contains(Host().EventLog(), "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(ListedBad(0), (Blocks{}));
    EXPECT_EQ(ListedBad(1), (Blocks{24, 1023}));
    EXPECT_EQ(ListedBad(2), (Blocks{25, 1023}));
}

// A block index list too short for the code images fails every socket at power-up.
TEST_F(KbfV310JobTest, ShortBlockIndexListFailsTheSockets) {
    Layout layout;
    layout.index_list.resize(20);
    Begin(kV310, kJob);
    SetImage(layout.Image());
    ASSERT_FALSE(InitializeError());
    EXPECT_NE(PowerUp(), ALG_OK);
    EXPECT_EQ(Host().SocketFailures().size(), 4u);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Not enough blocks on SKT 4 \n"));
}

// The records are placed in table order, whatever their logical blocks: an
// image listed after a higher one and a boot region above the code images.
TEST_F(KbfV310JobTest, RecordsOutOfLogicalOrderArePlacedInTableOrderWholeRoad) {
    Layout layout;
    layout.boot = {{1, 2, 0, 0}, {17, 2, 0, 0}};
    layout.images = {{5, 6, 0, 0}, {12, 5, 0x01, 0}, {9, 3, 0x01, 0}, {20, 10, 0x04, 0}};
    Bad(1, {21});  // image 1's second block
    Begin(kV310, test::operator+(kJob, {{"bad block detection", 2}}));  // a later job finds the remark blocks
    SetImage(layout.Image());
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());

    // DUT 0: boot region 0 on 0, 1; boot region 1 on indexes 2, 3; the CBR
    // on indexes 4..7, its window of 6 up to index 9; image 1 on indexes
    // 10..14 (blocks 20..24), image 2 on 15..17 (25..27); the file system's
    // data on 200.., its mapping table on 214; the remark block on 1023.
    const std::vector<std::pair<uint32_t, uint32_t>> placed = {
        {1, 0},   {2, 1},   {17, 2},  {18, 3},  {5, 4},   {6, 5},   {7, 6},   {8, 7},   {12, 20}, {13, 21},
        {14, 22}, {15, 23}, {16, 24}, {9, 25},  {10, 26}, {11, 27}, {21, 214}, {22, 200}, {29, 207}};
    const std::set<std::pair<uint32_t, uint32_t>> generated = {{0, 1}, {4, 0}, {4, 2}, {4, 3}, {20, 0}, {25, 0}};
    for (const auto& [logical, phys] : placed)
        for (uint32_t page = 0; page < P; ++page)
            if (!generated.count({phys, page})) ExpectImagePage(0, phys, logical, page);
    for (uint32_t block : {8u, 9u, 10u, 19u, 28u, 208u, 1022u}) EXPECT_TRUE(Erased(0, block, 0)) << block;
    EXPECT_EQ(View(Flash(0, 1023, 0))[0], 'R');

    ExpectGenerated(0, 0, 1, With32(View(ImagePage(1, 1)), {{12, 2 * P}, {16, 4 * P}, {28, 2 * P}, {32, 4 * P}}));
    ExpectGenerated(0, 4, 0, With32(View(ImagePage(5, 0)), {{64, 4}}));
    ExpectGenerated(0, 4, 2,
                    With32(View(ImagePage(5, 2)),
                           {{20, 3}, {24, 4}, {28, 9}, {52, 10 * P}, {56, 15 * P - 1}, {68, 15 * P}, {72, 18 * P - 1}}));
    ExpectGenerated(0, 4, 3,
                    SpacePage(View(ImagePage(5, 3)), {{2, 10}, {3, 14}, {4, 14}, {5, 15}, {6, 17}, {7, 17}, {32, UNUSED},
                                                      {33, UNUSED}, {34, UNUSED}, {35, UNUSED}}));
    // The tables name the indexes of the blocks after each table block (13..17, 10..12).
    ExpectGenerated(0, 20, 0, With32(View(ImagePage(12, 0)), {{0, 11}, {4, 12}, {8, 13}, {12, 14}, {16, 2}}));
    ExpectGenerated(0, 25, 0, With32(View(ImagePage(9, 0)), {{0, 16}, {4, 17}, {8, 10}}));

    // DUT 1 skips its bad 21: image 1 on 20, 22..25, image 2 on 26..28.
    for (const auto& [logical, phys] : std::vector<std::pair<uint32_t, uint32_t>>{{13, 22}, {16, 25}, {9, 26}, {11, 28}})
        ExpectImagePage(1, phys, logical, 5);
    EXPECT_EQ(View32(Generated(1, 26, 0), 0), 17u);

    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_FALSE(test::Contains(Host().EventLog(), "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(ListedBad(1), (Blocks{21}));
    EXPECT_EQ(Translate(17), (Blocks{2, 2, 2, 2}));
}

// ---- malformed images, refused before anything is programmed ----

struct BadImageCase {
    const char* name;
    std::function<void(Layout&)> spoil;
    std::string message;
    size_t image_bytes = 0;  // 0: the whole image
};
void PrintTo(const BadImageCase& c, std::ostream* os) { *os << c.name; }

class KbfV310BadImageTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<BadImageCase> {};

TEST_P(KbfV310BadImageTest, IsRefusedWithTheFieldNamed) {
    const BadImageCase& c = GetParam();
    Layout layout;
    c.spoil(layout);
    Bytes image = layout.Image();
    if (c.image_bytes != 0) image.resize(c.image_bytes);
    SetImage(image);
    EXPECT_EQ(bbtest::Refusal(ErrorOf([&] { Build(kV310, bbtest::Geometry::BuildDevice()); })), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KbfV310BadImageTest,
    ::testing::Values(
        BadImageCase{"short image", [](Layout&) {}, "Size unmatch. (IM header)", 40},
        BadImageCase{"other page size", [](Layout& l) { l.header[0] = 4096 | 256u << 16; }, "IM File is unmatch with device"},
        BadImageCase{"8-bit header", [](Layout& l) { l.header[2] = 8; }, "IM File is unmatch with device"},
        BadImageCase{"feature set", [](Layout& l) { l.header[2] = 16 | 1u << 8; }, "IM File is not supported"},
        BadImageCase{"FDM version", [](Layout& l) { l.header[3] = 0x400 | 3u << 16; }, "IM File is not supported"},
        BadImageCase{"extension version", [](Layout& l) { l.header[4] = 2; }, "IM File is not supported"},
        BadImageCase{"table beyond the device", [](Layout& l) { l.header[8] = 0xF0000000; },
                     "Invalid parameter for GetImageData. (boot-region table)"},
        BadImageCase{"table beyond the image", [](Layout& l) { l.header[9] = 40 * kBlockBytes; },
                     "Size unmatch. (image table)"},
        BadImageCase{"too many images", [](Layout& l) { l.images.resize(1100, Rec{0, 0, 0, 0}); },
                     "IM header: 1100 records of the image table exceed the device's blocks"},
        BadImageCase{"index list longer than the device", [](Layout& l) { l.index_list.resize(1025, 5); },
                     "control information: 1025 block indexes exceed the device's blocks"},
        BadImageCase{"index beyond the device", [](Layout& l) { l.index_list[7] = 1024; },
                     "control information: phyBlkIdx 7 names a block beyond the device"},
        BadImageCase{"image beyond the device", [](Layout& l) { l.images[1].blocks = 1020; },
                     "image 1: blocks beyond the device"},
        BadImageCase{"overlapping images", [](Layout& l) { l.images[1].start = 8; }, "image 1: overlaps image 0"},
        BadImageCase{"overlapping boot regions", [](Layout& l) { l.boot[1].start = 2; },
                     "boot region 1: overlaps boot region 0"},
        BadImageCase{"an image over a boot region listed before it", [](Layout& l) { l.images[3].start = 2; },
                     "image 3: overlaps boot region 0"},
        BadImageCase{"an image inside a later one", [](Layout& l) { l.images[1] = {17, 1, 0x01, 0}; },
                     "image 3: overlaps image 1"},
        BadImageCase{"boot region on the remark block", [](Layout& l) { l.boot[0].start = 0; },
                     "DummyBlk shouldn't be programmed!"},
        BadImageCase{"no CBR count", [](Layout& l) { l.cbr_count = 0; }, "Invalid mImage[0] blocks"},
        BadImageCase{"CBR count beyond the device", [](Layout& l) { l.cbr_count = 600; },
                     "CBR block count 600 exceeds the device"},
        BadImageCase{"B-image before the last", [](Layout& l) { l.images[2].flags = 0x80; },
                     "B-Image is not the last code image"},
        BadImageCase{"U-image without a B-image", [](Layout& l) { l.images[4].flags = 0; },
                     "U-Image is not the last code image"},
        BadImageCase{"region past its image", [](Layout& l) { l.region[3] = 9; }, "IM File Error."},
        BadImageCase{"no groups", [](Layout& l) { l.region[1] = 0; },
                     "FS image 5, region at block 20: GroupNum out of range"},
        BadImageCase{"more groups than table slots", [](Layout& l) { l.region[1] = 9; },
                     "FS image 5, region at block 20: GroupNum out of range"},
        BadImageCase{"more data blocks than entries", [](Layout& l) { l.region[2] = 7; },
                     "FS image 5, region at block 20: DataBlknum exceeds PhysicalBlkNum"},
        BadImageCase{"reserved entries past the table", [](Layout& l) { l.region[5] = 17; },
                     "FS image 5, region at block 20: RvdBlkStartAddr exceeds PhysicalBlkNum"},
        BadImageCase{"table larger than the region", [](Layout& l) { l.region[2] = 400000; },
                     "FS image 5, region at block 20: PhysicalBlkNum exceeds the region"},
        BadImageCase{"table entry beyond the device", [](Layout& l) { l.entries[3] = 1024u << 8; },
                     "FS image 5, region at block 20: block table entry 3 names a block beyond the device"},
        BadImageCase{"data entry of no group", [](Layout& l) { l.entries[2] = 202u << 8 | 2; },
                     "FS image 5, region at block 20: block table entry 2 has a group beyond GroupNum"}),
    [](const ::testing::TestParamInfo<BadImageCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

class KbfV310Test : public bbtest::SchemeFixture {};

TEST_F(KbfV310Test, ChecksItsMarkInPageZeroAtByte512) {
    SetImage(Layout().Image());
    BadBlockMgr* scheme = Build(kV310, bbtest::Geometry::BuildDevice());
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(scheme->BB_MarkGetNumPages(5), 2);
    std::vector<uint16_t> expected(1056), mask(1056);
    int page = -1;
    scheme->BB_MarkQueryPage(1, 5, page, expected.data(), mask.data());
    EXPECT_EQ(page, 0);
    EXPECT_EQ(expected[256], 0x1234);
    EXPECT_EQ(mask[256], 0);
    EXPECT_EQ(mask[255], 0xFFFF);
    std::vector<uint16_t> result(1056, 0);
    EXPECT_EQ(bbtest::Refusal(ErrorOf([&] { scheme->BB_MarkAnalyzePageResult(0, 1024, result.data()); })), "Parament Error");
}

}  // namespace
