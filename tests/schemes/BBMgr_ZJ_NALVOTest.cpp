// "MTK_MTD_MP" (214): the Nalvo map page in page 0 of both map blocks at the
// bottom of the reserved area, and replacements from the top of the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReserveRoadJob.h"
#include "bbm/formats/NalvoMapPage.h"
#include "support/SchemeFixture.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kNalvo = 214;
constexpr uint32_t kImageBlocks = 12;
constexpr uint32_t kR0 = 1002;  // 1024 - 20 - 2

// Entry e of the map page, as its four bytes.
Bytes Entry(const Bytes& page, uint32_t e) { return bbtest::Slice(page, 12 + 4 * e, 4); }

class NalvoJobTest : public test::ReserveRoadJobTest {
protected:
    void Road() {
        Begin(kNalvo);
        SetImage(RandomImage(kImageBlocks));
        ReserveRoadJobTest::Road({{0, kImageBlocks}, {kR0, 2}});
    }
    // The two copies on DUT `dut`: the same record but for the sequence
    // number and the checksum; 0xFF behind it. Returns the sequence 1 copy.
    Bytes MapCopies(int dut, uint32_t first_copy_block, uint32_t second_copy_block) {
        const Bytes first = Flash(dut, first_copy_block, 0);
        const Bytes second = Flash(dut, second_copy_block, 0);
        EXPECT_EQ(bbtest::Slice(second, 0, 12), (Bytes{0x0E, 0xC7, 0xB3, 0x5D, 1, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(bbtest::Slice(second, 492, 16), Bytes(16, 0x00));
        EXPECT_EQ(LoadLE32(second.data() + 508), nalvo::MapPageChecksum(second.data()));
        Bytes expected_first = second;
        expected_first[4] = 0;
        const uint32_t sum = LoadLE32(second.data() + 508) - 1;
        for (int b = 0; b < 4; ++b) expected_first[508 + b] = static_cast<uint8_t>(sum >> (8 * b));
        EXPECT_EQ(first, expected_first) << "DUT " << dut;
        EXPECT_EQ(bbtest::Slice(second, 512, PAGE_BYTES - 512), Bytes(PAGE_BYTES - 512, 0xFF));
        return second;
    }
    static uint32_t LoadLE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
};

TEST_F(NalvoJobTest, MapPagesAndReplacementsPerSocket) {
    BadBlocks(1, {5, 1023});
    BadBlocks(2, {kR0});  // the map blocks move up
    Blocks too_many;
    for (uint32_t b = 100; b < 121; ++b) too_many.push_back(b);
    BadBlocks(3, too_many);
    Road();

    Bytes page = MapCopies(0, kR0 + 1, kR0);
    for (uint32_t e : {0u, 1u}) EXPECT_EQ(Entry(page, e), (Bytes{0xFC, 0xFF, 0xFF, 0x00}));
    for (uint32_t e = 2; e < 22; ++e) EXPECT_EQ(Entry(page, e), (Bytes{0xFF, 0xFF, 0xFF, 0x00})) << e;
    for (uint32_t e = 22; e < 120; ++e) EXPECT_EQ(Entry(page, e), (Bytes{0xFF, 0xFF, 0xFF, 0xFF})) << e;
    for (uint32_t b = 0; b < kImageBlocks; ++b) ExpectImageBlock(0, b, b);

    page = MapCopies(1, kR0 + 1, kR0);
    EXPECT_EQ(Entry(page, 20), (Bytes{0x05, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Entry(page, 21), (Bytes{0xF9, 0xFF, 0xFF, 0x00}));
    ExpectImageBlock(1, 5, 1022);

    page = MapCopies(2, kR0 + 2, kR0 + 1);
    EXPECT_EQ(Entry(page, 0), (Bytes{0xF9, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(Entry(page, 1), (Bytes{0xFC, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(Entry(page, 2), (Bytes{0xFC, 0xFF, 0xFF, 0x00}));

    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 3}));
    EXPECT_EQ(EventLines("To many"), (std::vector<std::string>{"To many bad blocks on Skt1, need:22 blocks"}));
    EXPECT_TRUE(Erased(3, 0, 0));
    EXPECT_EQ(ReadBack(), Image());
}

// The image in the reserved area, on the small-page device (32 pages of 528
// bytes; R0 = 1002, map blocks logical 1002 and 1003): the replacements
// lie on those blocks, so image data there could not be kept.
struct ReservedDataCase {
    const char* name;
    uint32_t block, page;
    const char* message;  // nullptr: the job runs
};

class NalvoReservedDataTest : public NalvoJobTest, public ::testing::WithParamInterface<ReservedDataCase> {};

TEST_P(NalvoReservedDataTest, ImageDataInTheReservedAreaIsRefusedOrKept) {
    const ReservedDataCase& c = GetParam();
    UseDevice("X8_512_16");
    Bytes image = DeviceImage(kImageBlocks);
    image.resize(At(c.block + 1, 0), 0xFF);
    image[At(c.block, c.page) + 7] = 0x5A;
    BadBlocks(1, {5});
    BadBlocks(2, {kR0});  // the map blocks move up on DUT 2
    Begin(kNalvo);
    SetImage(image);
    const std::string road = SchemeJobTest::Road({{0, kImageBlocks}, {kR0, 1024 - kR0}});
    if (c.message != nullptr) {
        EXPECT_EQ(road.rfind("Initialize: error 553", 0), 0u) << road;
        ASSERT_TRUE(LastError());
        EXPECT_EQ(LastError()->message, c.message);
        for (int dut = 0; dut < 4; ++dut) EXPECT_TRUE(Erased(dut, 0, 0)) << dut;
        return;
    }
    ASSERT_EQ(road, "");
    for (int dut = 0; dut < 4; ++dut) {
        const uint32_t phys = dut == 2 ? c.block + 1 : c.block;  // logical 1002 is the second copy
        EXPECT_EQ(Flash(dut, phys, c.page), ImagePage(c.block, c.page)) << dut;
        EXPECT_EQ(bbtest::Slice(Flash(dut, phys, 0), 0, 4), (Bytes{0x0E, 0xC7, 0xB3, 0x5D})) << dut;
        EXPECT_EQ(Flash(dut, dut == 1 ? 1023 : 5, 0), ImagePage(5, 0)) << dut;
    }
    // Read hands back the image, the map page in page 0 of the map block.
    EXPECT_TRUE(std::equal(Image().begin(), Image().begin() + At(kImageBlocks, 0), ReadBack().begin()));
    EXPECT_TRUE(std::equal(Image().begin() + At(c.block, 1), Image().end(), ReadBack().begin() + At(c.block, 1)));
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(2), (Blocks{kR0}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NalvoReservedDataTest,
    ::testing::Values(
        ReservedDataCase{"AReservedBlock", 1007, 3,
                         "Image Error: image block 1007 lies in the reserved area (blocks 1002-1023) and must be empty."},
        ReservedDataCase{"TheLastBlock", 1023, 31,
                         "Image Error: image block 1023 lies in the reserved area (blocks 1002-1023) and must be empty."},
        ReservedDataCase{"AMapPage", 1003, 0,
                         "Image Error: page 0 of image block 1003 carries the BBM map page and must be empty."},
        ReservedDataCase{"AMapBlocksLaterPage", 1002, 5, nullptr}),
    [](const ::testing::TestParamInfo<ReservedDataCase>& info) { return info.param.name; });

class NalvoTest : public bbtest::SchemeFixture {};

TEST_F(NalvoTest, ReservedImageBlocksAreNotProgrammedButTheMapBlocksAre) {
    Build(kNalvo);
    Blocks list = ProgramList();
    EXPECT_EQ(list.back(), kR0 + 1);
    EXPECT_EQ(list.size(), kR0 + 2);
    EXPECT_EQ(EventLines("The two sectors"),
              (std::vector<std::string>{"The two sectors(#1003, #1002) of sector table are reserved as 'BBM map blocks' "
                                        "and there should be empty in your data file\n"}));
    ReportBadBlocks({{0, {5, 6, 1023}}});
    EXPECT_EQ(Translation(0, 5, 2), (Blocks{1022, 1021}));
    EXPECT_EQ(Translate(1003), (Blocks{1003, 1003, 1003, 1003}));
}

TEST_F(NalvoTest, ABadBlockAllowanceThePageCannotHoldIsRefused) {
    struct Case {
        uint32_t bad_max;
        const char* message;
    };
    for (const Case c : {Case{119, "Too many bad block allowed: the map page has entries for 118 bad blocks."},
                         Case{120, "Too many bad block allowed: the map page has entries for 118 bad blocks."},
                         Case{121, "Too many bad block allowed"}}) {
        auto error = ErrorOf([&] { Build(kNalvo, Geometry().BadMax(c.bad_max)); });
        ASSERT_TRUE(error) << c.bad_max;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
    EXPECT_EQ(EventLines("ERROR: ONLY"),
              (std::vector<std::string>{"ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #121\n"}));
    Build(kNalvo, Geometry().BadMax(118));
    ReportBadBlocks({});
    EXPECT_EQ(Translate(1023 - 118), (Blocks{905, 905, 905, 905}));
}

}  // namespace
