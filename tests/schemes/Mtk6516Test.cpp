// "MTK Android Nand Writer 6516" (238) and its plain copy "Skip With
// ReedSolomonECC" (242): the extra logical block, the marker block's pages on
// each socket, and the socket rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMtk6516 = 238;
constexpr uint32_t kReedSolomon = 242;
// Forty characters, so the text fills bytes 0 to 39 and its NUL lands on byte 40.
const std::string kMark = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

// Each test builds a scheme first and then calls ReportBadBlocks, which plays the part of a
// power-up: the table page depends on it, the marker pages do not.
class Mtk6516Test : public bbtest::SchemeFixture {
protected:
    // The marker page of the format on an 8-bit device: the text with its NUL, the mark byte, 0xFF elsewhere.
    static Bytes ExpectedMarkerPage(uint32_t page_bytes, uint32_t mark_byte) {
        Bytes page(page_bytes, 0xFF);
        std::copy(kMark.begin(), kMark.end(), page.begin());
        page[kMark.size()] = 0x00;
        // `mark_byte` counts from the start of the page, main area included; spare word 24 of a
        // 2048-byte page is 2048 + 2 * 24 = 2096.
        page[mark_byte] = 0x00;
        return page;
    }
};

TEST_F(Mtk6516Test, MarkerBlockGoesToTheLastBlockOfEveryDevice) {
    Build(kMtk6516, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{1, {10, 1023}}}));
    // 1024 blocks less the 20 allowed bad ones leave 1004 for the image, and the marker block adds
    // one as logical block 1004.
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1005u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1005u);
    // DUT 1 lists 1023 as bad and still gets its marker block there: this block is fixed and takes
    // no part in the skipping that moves logical 10 to 11.
    EXPECT_EQ(Translate(1004), (Blocks{1023, 1023, 1023, 1023}));
    EXPECT_EQ(Translation(1, 9, 3), (Blocks{9, 11, 12}));
    EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 1004));
    EXPECT_TRUE(Scheme()->NeedBBMStyleErase());
}

TEST_F(Mtk6516Test, MarkerBlockPagesOnEachSocket) {
    // This value is accepted and gives the same place as no setting at all, spare word 24.
    Setting("BB: mark position", 0x0FFFFFFF);
    Build(kMtk6516, Geometry::X8LargePage());
    ReportBadBlocks({{0, {7, 513}}});
    const Bytes marker = ExpectedMarkerPage(2112, 2048 + 48);
    for (uint32_t page : {0u, 1u, 60u, 62u})
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(PageBytes(dut, 1004, page), marker) << page << " " << dut;
    for (uint32_t page : {2u, 30u, 59u, 61u}) EXPECT_EQ(PageBytes(2, 1004, page), Bytes(2112, 0xFF)) << page;
    // The table page: 32-bit entries, most significant byte first, then zeros.
    Bytes table(2112, 0x00);
    // Blocks 7 and 513 (0x0201).
    const Bytes entries = {0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x02, 0x01};
    std::copy(entries.begin(), entries.end(), table.begin());
    EXPECT_EQ(PageBytes(0, 1004, 63), table);
    // A socket without bad blocks gets a page of zeros, not an erased one.
    EXPECT_EQ(PageBytes(1, 1004, 63), Bytes(2112, 0x00));
    // The next device set's list replaces it.
    ReportBadBlocks({{0, {9}}});
    // Bytes 4 to 7 must be zero again, or block 513 of the previous list would still be there.
    Bytes next(2112, 0x00);
    next[3] = 0x09;
    EXPECT_EQ(PageBytes(0, 1004, 63), next);
    // Image blocks stay the image's.
    EXPECT_EQ(PageBytes(0, 1003, 0), ImagePage(1003, 0));
}

TEST_F(Mtk6516Test, SixteenBitDevicesSwapTheTextButNotTheTable) {
    Build(kMtk6516, Geometry::BuildDevice());
    ReportBadBlocks({{3, {7}}});
    const Bytes page = PageBytes(3, 1004, 0);
    // Each byte pair is exchanged, so "RE" reads "ER" and the NUL moves from byte 40 to 41, while
    // the table entry keeps its 7 in byte 3.
    EXPECT_EQ(page[0], 'E');
    EXPECT_EQ(page[1], 'R');
    EXPECT_EQ(page[39], '!');
    EXPECT_EQ(page[40], 0xFF);
    EXPECT_EQ(page[41], 0x00);
    EXPECT_EQ(page[2096], 0x00);  // default mark position: spare word 24
    EXPECT_EQ(PageBytes(3, 1004, 63)[3], 0x07);
}

TEST_F(Mtk6516Test, MarkerPagesNeverTouchTheImageWindow) {
    // 64 - 4 puts the marker block at 60, inside the image, so a page built in place would
    // overwrite window data. `end_data_p` is the last byte itself, hence the + 1.
    Build(kMtk6516, Geometry::X8LargePage().Blocks(64).BadMax(4).ImageBlocks(64));
    ReportBadBlocks({});
    ImagePageInfo window = Window(60, 4);
    const Bytes before(window.beg_data_p, window.end_data_p + 1);
    for (uint32_t page = 0; page < 63; ++page) Page(60, page, window);
    EXPECT_EQ(Bytes(window.beg_data_p, window.end_data_p + 1), before);
}

TEST_F(Mtk6516Test, MarkerBlockBeyondASmallImageComesFromTheSchemesBuffers) {
    // The image ends at block 99, so the marker block follows it as logical block 100.
    Build(kMtk6516, Geometry::X8LargePage().ImageBlocks(100));
    ReportBadBlocks({});
    EXPECT_EQ(PageBytes(0, 100, 0), ExpectedMarkerPage(2112, 2096));
    EXPECT_EQ(PageBytes(0, 100, 63), Bytes(2112, 0x00));
}

TEST_F(Mtk6516Test, BeforeAnyPowerUpTheLastPageIsTheImages) {
    Build(kMtk6516, Geometry::X8LargePage());
    EXPECT_EQ(PageBytes(0, 1004, 63), ImagePage(1004, 63));
}

TEST_F(Mtk6516Test, ASocketWhoseImageReachesTheMarkerBlockIsFailedAlone) {
    Build(kMtk6516, Geometry::X8LargePage());
    // With 20 bad blocks below it, logical 1003 moves to 1023, the marker block's place; with 19
    // it stops at 1022 and the socket passes.
    EXPECT_FALSE(ReportBadBlocks({{2, Range(100, 119)}, {1, Range(100, 118)}}));
    // The log counts sockets down from 4, so DUT 2 is Skt2 and DUT 0 would be Skt4.
    EXPECT_EQ(EventLines("Image reaches"), (std::vector<std::string>{"Image reaches the marker block on Skt2"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(Translate(1003), (Blocks{1003, 1022, 1023, 1003}));
}

TEST_F(Mtk6516Test, MarkPositionIsRangeChecked) {
    Build(kMtk6516, Geometry::X8LargePage());  // no setting: spare word 24
    ReportBadBlocks({});
    EXPECT_EQ(PageBytes(0, 1004, 0)[2096], 0x00);
    // The last word of a 64-byte spare: 2048 + 2 * 31 = 2110.
    Setting("BB: mark position", 31);
    Build(kMtk6516, Geometry::X8LargePage());
    EXPECT_EQ(PageBytes(0, 1004, 0)[2110], 0x00);
    // 32 is the first word past the spare. 0x80000000 doubled in 32 bits wraps to 0, so a check on
    // the byte offset alone would let it through.
    for (uint32_t position : {32u, 0x80000000u}) {
        Setting("BB: mark position", position);
        auto error = ErrorOf([&] { Build(kMtk6516, Geometry::X8LargePage()); });
        ASSERT_TRUE(error) << position;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Invalid setting for \"BB: mark position\"");
    }
}

TEST_F(Mtk6516Test, RefusesATableLongerThanItsPage) {
    // The default word 24 lies outside a 16-byte spare, so a position that fits is set to leave
    // the table length as the only cause of refusal.
    Setting("BB: mark position", 2);
    auto error = ErrorOf([&] { Build(kMtk6516, Geometry::X8SmallPage().BadMax(133)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "MT6516 marker block does not fit the device's block");
    // A 528-byte page holds exactly 132 four-byte entries; 133 would need 532 bytes.
    EXPECT_TRUE(Build(kMtk6516, Geometry::X8SmallPage().BadMax(132)));
}

TEST_F(Mtk6516Test, DestructorReturnsItsPages) {
    Build(kMtk6516, Geometry::X8LargePage());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_MTK6516: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

class SkipWithReedSolomonTest : public bbtest::SchemeFixture {};

TEST_F(SkipWithReedSolomonTest, ExtraBlockIsAnOrdinaryImageBlock) {
    Build(kReedSolomon, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{1, {10}}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1005u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1005u);
    // Here the extra block is skipped along like the rest: bad block 10 moves it to 1005 on DUT 1
    // only.
    EXPECT_EQ(Translate(1004), (Blocks{1004, 1005, 1004, 1004}));
    EXPECT_EQ(PageBytes(1, 1004, 0), ImagePage(1004, 0));
    EXPECT_EQ(PageBytes(1, 1004, 63), ImagePage(1004, 63));
    EXPECT_FALSE(Scheme()->NeedBBMStyleErase());
}

TEST_F(SkipWithReedSolomonTest, ASocketWithTheAllowedBadBlocksBelowTheTopIsFailedAlone) {
    Build(kReedSolomon, Geometry::X8LargePage());
    // Twenty bad blocks move logical 1004 to 1024, one past the last block 1023.
    EXPECT_FALSE(ReportBadBlocks({{0, Range(100, 119)}}));
    EXPECT_EQ(EventLines("Image runs past"), (std::vector<std::string>{"Image runs past the device end on Skt4"}));
    const Blocks last = Translate(1004);
    EXPECT_GE(last[0], 1024u);
    EXPECT_EQ(last[1], 1004u);
}

TEST_F(SkipWithReedSolomonTest, LogLinesOfTheCopy) {
    Build(kReedSolomon);
    ReportBadBlocks({});
    EXPECT_EQ(DebugLines().back(), "m_bSetBBTable = 1");
    ClearDebug();
    Destroy();
    // The same destructor lines as for 238: both ids run the same class.
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_MTK6516: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
