// "ADI With Nalvo System" (163): the boot-loader block map over blocks 0-7,
// map copies on the first good blocks of the reserved area with the ADI code
// in their spare area, and replacements from the device end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ReserveRoadJob.h"
#include "bbm/formats/NalvoMapPage.h"
#include "ecc/XsrSectorEcc.h"
#include "support/SchemeFixture.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kAdiNalvo = 163;
constexpr uint32_t kImageBlocks = 12;
constexpr uint32_t kS = 1002;  // 1024 - 20 - 2
constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;


class AdiNalvoJobTest : public test::ReserveRoadJobTest {
protected:
    void Road(bool low_byte_first = false) {
        Begin(kAdiNalvo, {{"Nalvo Version", 2}, {"BootCode SizeBlock", 4}});
        Host().SetByteOrderLowFirst(low_byte_first);
        SetImage(RandomImage(kImageBlocks));
        ReserveRoadJobTest::Road({{0, kImageBlocks}, {kS, 2}});
    }
    // Map copy `copy` on DUT `dut` at `phys`: the record of `entries` (22 of
    // them), its spare area, the words swapped unless low byte first.
    void ExpectMapCopy(int dut, uint32_t copy, uint32_t phys, const std::vector<uint32_t>& entries, bool low_first) {
        Bytes page(PAGE_BYTES, 0xFF);
        nalvo::WriteMapPage(page.data(), copy, 0, entries.data(), static_cast<uint32_t>(entries.size()));
        xsr::AdiSectorEcc(page.data(), page.data() + kMain + 8, 2);
        page[kMain + 14] = 0x00;
        if (!low_first)
            for (size_t j = 0; j < page.size(); j += 2) std::swap(page[j], page[j + 1]);
        EXPECT_EQ(Flash(dut, phys, 0), page) << "DUT " << dut << " copy " << copy;
        EXPECT_EQ(Flash(dut, phys, 1), Bytes(PAGE_BYTES, 0xFF));
    }
    static std::vector<uint32_t> Entries(std::vector<std::pair<uint32_t, uint32_t>> changes) {
        std::vector<uint32_t> e(22, nalvo::kFree);
        e[0] = e[1] = nalvo::kMapBlock;
        for (const auto& [at, v] : changes) e[at] = v;
        return e;
    }
};

TEST_F(AdiNalvoJobTest, BootMapMapCopiesAndReplacementsPerSocket) {
    BadBlocks(1, {3, 9, 1023});
    BadBlocks(2, {kS});
    BadBlocks(3, {1, 2, 3, 5, 6});  // five bad boot blocks, four blocks of padding
    Road();
    for (uint32_t c = 0; c < 2; ++c) ExpectMapCopy(0, c, kS + c, Entries({}), false);
    for (uint32_t l = 0; l < 4; ++l) ExpectImageBlock(0, l, l);
    EXPECT_TRUE(Erased(0, 4, 0));
    ExpectImageBlock(0, 9, 9);

    for (uint32_t c = 0; c < 2; ++c) ExpectMapCopy(1, c, kS + c, Entries({{20, 9}, {21, nalvo::kBad}}), false);
    ExpectImageBlock(1, 3, 4);
    ExpectImageBlock(1, 9, 1022);

    const auto moved = Entries({{0, nalvo::kBad}, {2, nalvo::kMapBlock}});
    for (uint32_t c = 0; c < 2; ++c) ExpectMapCopy(2, c, kS + 1 + c, moved, false);

    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 3}));
    EXPECT_EQ(EventLines("There are too many"),
              (std::vector<std::string>{
                  "There are too many bad blocks in boot partition on the device need:4 blocks of padding on DUT1 \n"}));
    EXPECT_TRUE(Erased(3, 0, 0));
    EXPECT_TRUE(std::equal(Image().begin(), Image().begin() + 4 * BLOCK_BYTES, ReadBack().begin()));
}

TEST_F(AdiNalvoJobTest, LowByteFirstWordsAreNotSwappedAndThreeBootBlocksFit) {
    BadBlocks(0, {2, 5, 6});
    Road(true);
    ExpectMapCopy(0, 0, kS, Entries({}), true);
    EXPECT_EQ(Scheme().m_bad_blk_listed[0], 3u);
    ExpectImageBlock(0, 2, 3);
    ExpectImageBlock(0, 3, 4);
    EXPECT_TRUE(FailedMasks().empty());
}

// Many map copies on blocks of 8 pages (2048 blocks, M = 40): each copy
// spreads its M + C entries over one page per 120 entries, and must have them
// all within its block.
struct CopiesCase {
    const char* name;
    uint32_t copies;
    const char* message;  // nullptr: the job runs
};

class AdiNalvoCopiesTest : public AdiNalvoJobTest, public ::testing::WithParamInterface<CopiesCase> {};

TEST_P(AdiNalvoCopiesTest, EveryCopyHoldsTheWholeMapOrTheSettingIsRefused) {
    const CopiesCase& c = GetParam();
    UseDevice("X8_2048B_8P");
    const uint32_t s = 2048 - 40 - c.copies;
    Begin(kAdiNalvo, {{"Nalvo Version", c.copies}, {"BootCode SizeBlock", 8}});
    SetImage(DeviceImage(kImageBlocks));
    // The image, the first and the last copy.
    const std::string road = SchemeJobTest::Road({{0, kImageBlocks}, {s, 1}, {s + c.copies - 1, 1}});
    if (c.message != nullptr) {
        EXPECT_EQ(road.rfind("Initialize: error 553", 0), 0u) << road;
        ASSERT_TRUE(LastError());
        EXPECT_EQ(LastError()->message, c.message);
        EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 4));  // nothing was switched
        return;
    }
    ASSERT_EQ(road, "");
    const uint32_t entries = 40 + c.copies, pages = (entries + 119) / 120;
    ASSERT_EQ(pages, 8u);
    for (int dut = 0; dut < 4; ++dut)
        for (uint32_t copy : {0u, c.copies - 1}) {
            for (uint32_t page = 0; page < pages; ++page) {
                const Bytes map = Flash(dut, s + copy, page);
                EXPECT_EQ(bbtest::Slice(map, 0, 4), (Bytes{0x0E, 0xC7, 0xB3, 0x5D}));
                EXPECT_EQ(map[4], static_cast<uint8_t>(page + copy * pages)) << dut << " " << copy << " " << page;
                EXPECT_EQ(map[8], page);
            }
            // The last page ends with the last pool block, free.
            const Bytes last = Flash(dut, s + copy, pages - 1);
            EXPECT_EQ(bbtest::Slice(last, 12 + 4 * (entries - 1 - 120 * (pages - 1)), 4), (Bytes{0xFF, 0xFF, 0xFF, 0x00}));
        }
    EXPECT_TRUE(std::equal(Image().begin(), Image().end(), ReadBack().begin()));
    ASSERT_EQ(NextJobPowerUp(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdiNalvoCopiesTest,
    ::testing::Values(
        CopiesCase{"EightPagesFit", 920, nullptr},
        CopiesCase{"NinePages", 921,
                   "Nalvo Version: the map of 961 reserved blocks needs 9 pages, more than the 8 pages of a block."},
        CopiesCase{"SeventeenPages", 2000,
                   "Nalvo Version: the map of 2040 reserved blocks needs 17 pages, more than the 8 pages of a block."}),
    [](const ::testing::TestParamInfo<CopiesCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> settings;
    const char* message;
};

class AdiNalvoTest : public bbtest::SchemeFixture {};
class AdiNalvoRefusalTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AdiNalvoRefusalTest, IsRefusedBeforeAnythingIsSwitched) {
    for (const auto& [name, value] : GetParam().settings) Setting(name, value);
    auto error = ErrorOf([&] { Build(kAdiNalvo); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AdiNalvoRefusalTest,
    ::testing::Values(
        RefusalCase{"NoVersion", {{"BootCode SizeBlock", 4}}, "Missing parameter: Nalvo Version"},
        RefusalCase{"NoBootCode", {{"Nalvo Version", 2}}, "Missing parameter: BootCode SizeBlock"},
        RefusalCase{"BootCodeAbove8", {{"Nalvo Version", 2}, {"BootCode SizeBlock", 9}},
                    "BootCode SizeBlock above 8 is not supported."},
        RefusalCase{"TooManyCopies", {{"Nalvo Version", 1000}, {"BootCode SizeBlock", 4}},
                    "Nalvo Version: the reserved area does not fit the device."},
        RefusalCase{"CopiesWrappingTheReservedArea", {{"Nalvo Version", 0xFFFFFFFF}, {"BootCode SizeBlock", 4}},
                    "Nalvo Version: the reserved area does not fit the device."},
        RefusalCase{"BootCodeAllOnes", {{"Nalvo Version", 2}, {"BootCode SizeBlock", 0xFFFFFFFF}},
                    "BootCode SizeBlock above 8 is not supported."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(AdiNalvoTest, VersionZeroMeansTwoCopiesRightAfterTheImage) {
    Setting("Nalvo Version", 0);
    Setting("BootCode SizeBlock", 8);
    Build(kAdiNalvo, Geometry().ImageBlocks(600));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 580u);
    ReportBadBlocks({{1, {1000, 1002}}});
    // Map copies are the two blocks after the image's user blocks.
    EXPECT_EQ(Translate(578), (Blocks{1002, 1003, 1002, 1002}));
    EXPECT_EQ(Translate(579), (Blocks{1003, 1004, 1003, 1003}));
    EXPECT_EQ(Translate(1000)[1], 1023u);
}

}  // namespace

namespace {

TEST_F(AdiNalvoTest, ALargeReservedAreaSpreadsOverSeveralMapPages) {
    Setting("Nalvo Version", 2);
    Setting("BootCode SizeBlock", 8);
    Host().SetByteOrderLowFirst(true);
    Build(kAdiNalvo, Geometry().BadMax(150));  // 152 entries: two map pages per copy
    ReportBadBlocks({});
    const uint32_t copy1 = 1024 - 152 + 1;
    const Bytes page1 = PageBytes(0, copy1, 1);
    ASSERT_GE(page1.size(), 512u);
    EXPECT_EQ(bbtest::Slice(page1, 4, 8), (Bytes{3, 0, 0, 0, 1, 0, 0, 0}));  // sequence 1 + 1 x 2, index 1
    EXPECT_EQ(bbtest::Slice(page1, 12 + 4 * 31, 8), (Bytes{0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(PageBytes(0, copy1, 2), Bytes(PageBytes(0, copy1, 2).size(), 0xFF));
}

}  // namespace
