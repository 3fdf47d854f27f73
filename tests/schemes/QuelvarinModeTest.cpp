// "Quelvarin Mode4 style" (53) and "Quelvarin Mode5 style" (72): the table
// block on the first good block, the image from the second, the table page's
// bytes, the "device blocks offset" shift, and the socket rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kMode4 = 53;
constexpr uint32_t kMode5 = 72;

class QuelvarinModeTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    bool Mode5() const { return GetParam() == kMode5; }
    // The table page of the format: magic, 00, FF FF, count, zeros, 16-bit entries, 0xFF.
    std::vector<uint8_t> ExpectedTable(const Blocks& bad, uint32_t page_bytes) const {
        std::vector<uint8_t> page(page_bytes, 0xFF);
        const std::string magic = Mode5() ? "NAND002GMODE5" : "NAND128MMODE4";
        std::copy(magic.begin(), magic.end(), page.begin());
        page[13] = 0x00;
        const uint32_t count = static_cast<uint32_t>(bad.size()) + 1;
        page[16] = static_cast<uint8_t>(count);
        page[17] = Mode5() ? static_cast<uint8_t>(count >> 8) : 0x00;
        page[18] = 0x00;
        const uint32_t first = Mode5() ? 20 : 19;
        if (Mode5()) page[19] = 0x00;
        for (size_t k = 0; k < bad.size(); ++k) {
            page[first + 2 * k] = static_cast<uint8_t>(bad[k]);
            page[first + 2 * k + 1] = static_cast<uint8_t>(bad[k] >> 8);
        }
        return page;
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, QuelvarinModeTest, ::testing::Values(kMode4, kMode5),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param == kMode4 ? "Mode4" : "Mode5"; });

TEST_P(QuelvarinModeTest, TableOnTheFirstGoodBlockImageFromTheSecond) {
    Build(GetParam(), Geometry().ImageBlocks(100));
    EXPECT_FALSE(ReportBadBlocks({{1, {3}}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 101u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 100u);
    EXPECT_EQ(Translate(100), (Blocks{0, 0, 0, 0}));
    EXPECT_EQ(Translation(0, 0, 3), (Blocks{1, 2, 3}));
    EXPECT_EQ(Translation(1, 0, 3), (Blocks{1, 2, 4}));
    EXPECT_EQ(Translate(99), (Blocks{100, 101, 100, 100}));
}

TEST_P(QuelvarinModeTest, TablePageListsEachSocketsBadBlocks) {
    Build(GetParam(), Geometry::X8LargePage().ImageBlocks(100));
    EXPECT_FALSE(ReportBadBlocks({{0, {5, 300}}, {2, {700}}}));
    const uint32_t table = 100;
    const std::vector<Blocks> bad = {{5, 300}, {}, {700}, {}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        const auto page = PageBytes(dut, table, 0);
        EXPECT_EQ(page, ExpectedTable(bad[dut], 2112)) << dut;
    }
    // The fields of socket 4's page.
    const auto page = PageBytes(0, table, 0);
    EXPECT_EQ(std::string(page.begin(), page.begin() + 13), Mode5() ? "NAND002GMODE5" : "NAND128MMODE4");
    if (Mode5())
        EXPECT_EQ(std::vector<uint8_t>(page.begin() + 16, page.begin() + 24),
                  (std::vector<uint8_t>{0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x2C, 0x01}));
    else
        EXPECT_EQ(std::vector<uint8_t>(page.begin() + 16, page.begin() + 23),
                  (std::vector<uint8_t>{0x03, 0x00, 0x00, 0x05, 0x00, 0x2C, 0x01}));
    // Every page of the table block carries the same page.
    EXPECT_EQ(PageBytes(2, table, 63), ExpectedTable({700}, 2112));
    // Image pages come from the image.
    EXPECT_EQ(PageBytes(0, 7, 1), ImagePage(7, 1));
}

TEST_P(QuelvarinModeTest, SixteenBitDevicesGetTheSameBytes) {
    Build(GetParam(), Geometry::BuildDevice().ImageBlocks(10));
    ReportBadBlocks({{3, {9}}});
    EXPECT_EQ(PageBytes(3, 10, 0), ExpectedTable({9}, 2112));
}

TEST_P(QuelvarinModeTest, OffsetShiftsTheImageAndDropsTheTable) {
    Setting("device blocks offset", 3);
    Build(GetParam(), Geometry().ImageBlocks(2000));
    ReportBadBlocks({{2, {2}}});
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u - 3 - 20);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1024u - 3 - 20);
    EXPECT_EQ(Translate(0), (Blocks{4, 4, 5, 4}));
    // No page of any block is a table page.
    bbtest::PageData last = Page(1000, 0);
    EXPECT_EQ(last.mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_P(QuelvarinModeTest, OnlyMode5ListsTheTableBlock) {
    for (uint32_t b : {0u, 100u}) {
        Host().BlockEnableSet(BLOCK_PROGRAM, b, 0);
        Host().BlockEnableSet(BLOCK_ERASE, b, 0);
    }
    Build(GetParam(), Geometry().ImageBlocks(100));
    EXPECT_EQ(Host().BlockEnabled(BLOCK_PROGRAM, 100), Mode5());
    EXPECT_EQ(Host().BlockEnabled(BLOCK_ERASE, 100), Mode5());
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 0));
}

TEST_P(QuelvarinModeTest, ASocketWithTheAllowedBadBlocksBelowTheTopIsFailedAlone) {
    Build(GetParam(), Geometry().ImageBlocks(1024));
    Blocks low;
    for (uint32_t b = 100; b < 120; ++b) low.push_back(b);
    EXPECT_FALSE(ReportBadBlocks({{1, low}}));
    EXPECT_EQ(EventLines("Image runs past"), (std::vector<std::string>{"Image runs past the device end on Skt3"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 1);
    // The other sockets are written to the end; the failed one never reaches the bus.
    const Blocks last = Translate(1003);
    EXPECT_EQ(last[0], 1004u);
    EXPECT_GE(last[1], 1024u);
}

TEST_P(QuelvarinModeTest, ASocketFailedByTheBaseRulesGetsNoTable) {
    Build(GetParam(), Geometry().ImageBlocks(100));
    EXPECT_TRUE(ReportBadBlocks({{0, {0}}, {1, {0}}, {2, {0}}, {3, {0}}}));
    EXPECT_EQ(PageBytes(0, 100, 0), std::vector<uint8_t>(2112, 0xFF));
}

TEST_P(QuelvarinModeTest, LongListsKeepTheirCountWidth) {
    Build(GetParam(), Geometry::X8LargePage().BadMax(300).ImageBlocks(10));
    Blocks bad;
    for (uint32_t b = 500; b < 800; ++b) bad.push_back(b);
    ReportBadBlocks({{0, bad}});
    const auto page = PageBytes(0, 10, 0);
    EXPECT_EQ(page, ExpectedTable(bad, 2112));
    EXPECT_EQ(page[16], 301 % 256);
}

TEST_P(QuelvarinModeTest, RefusesListsLongerThanThePageAndOffsetsBeyondTheDevice) {
    auto error = ErrorOf([&] { Build(GetParam(), Geometry::X8SmallPage().BadMax(300)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Bad block table of 300 entries does not fit a 528-byte page");

    Setting("device blocks offset", 1005);
    error = ErrorOf([&] { Build(GetParam()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Invalid setting for \"device blocks offset\"");
}

TEST_P(QuelvarinModeTest, PageRequestsOutsideTheLayoutAreRangeErrors) {
    Build(GetParam(), Geometry().ImageBlocks(100));
    ReportBadBlocks({});
    ImagePageInfo window = Window(0);
    for (auto [block, page] : {std::pair<uint32_t, uint32_t>{101, 0}, {5, 64}}) {
        auto error = ErrorOf([&] { Page(block, page, window); });
        ASSERT_TRUE(error) << block << " " << page;
        EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    }
}

TEST_P(QuelvarinModeTest, DestructorReturnsTheTablePages) {
    Build(GetParam());
    const size_t before = Host().LiveAllocations();
    ClearDebug();
    Destroy();
    const std::string own = Mode5() ? "BBMgr_MODE5: dtor" : "BBMgr_MODE4: dtor";
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{own, "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), before - 4);
}

}  // namespace
