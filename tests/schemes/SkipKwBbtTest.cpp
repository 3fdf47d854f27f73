// "Skip_KW_BBT" (227): the body skipped from the bottom, the two table copies
// on the two highest good blocks, their header, map and spare code bytes per
// socket, the work-space need, and the geometries it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/Parity16Ecc.h"
#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Slice;
using bbtest::Range;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kKwBbt = 227;

class SkipKwBbtTest : public bbtest::SchemeFixture {
protected:
    // Spare bytes 0 to 15: the parity code of each 256-byte group, low byte first; the rest 0xFF.
    static void ExpectSpareCodes(const Bytes& page) {
        uint16_t codes[8];
        NAND_m_Ecc1Calculate(page.data(), codes, 2048);
        for (int m = 0; m < 8; ++m) {
            EXPECT_EQ(page[2048 + 2 * m], codes[m] & 0xFF) << m;
            EXPECT_EQ(page[2049 + 2 * m], codes[m] >> 8) << m;
        }
        EXPECT_EQ(Slice(page, 2064, 48), Bytes(48, 0xFF));
    }
    static void ExpectHeader(const Bytes& page, uint32_t copy, uint32_t count) {
        EXPECT_EQ(Slice(page, 0, 20), (Bytes{0x42, 0x42, 0x54, 0x00, 0, 0, 0, 0, static_cast<uint8_t>(copy), 0, 0, 0, 0x00, 0x02,
                                             0x00, 0x00, static_cast<uint8_t>(count), 0, 0, 0}));
        EXPECT_EQ(Slice(page, 20, 11), Bytes(11, 0x00));
        EXPECT_EQ(Slice(page, 31, 2048 - 31), Bytes(2048 - 31, 0xFF));
        ExpectSpareCodes(page);
    }
};

TEST_F(SkipKwBbtTest, TablesOnTheTwoHighestGoodBlocks) {
    Build(kKwBbt, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{1, {5, 1023}}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(Scheme()->GetBadBlockMarkOffset(), 48u);
    EXPECT_EQ(Translate(1023), (Blocks{1023, 1022, 1023, 1023}));
    EXPECT_EQ(Translate(1022), (Blocks{1022, 1021, 1022, 1022}));
    EXPECT_EQ(Translation(1, 4, 2), (Blocks{4, 6}));
    EXPECT_EQ(Translate(1003), (Blocks{1003, 1004, 1003, 1003}));
}

TEST_F(SkipKwBbtTest, HeaderAndMapPagesOfEachSocket) {
    Build(kKwBbt, Geometry::X8LargePage());
    ReportBadBlocks({{1, {5, 1023}}});
    for (uint32_t copy = 0; copy < 2; ++copy) {
        const uint32_t block = 1023 - copy;
        ExpectHeader(PageBytes(0, block, 0), copy, 0);
        ExpectHeader(PageBytes(1, block, 0), copy, 2);
        const Bytes clean = PageBytes(0, block, 1);
        EXPECT_EQ(Slice(clean, 0, 2048), Bytes(2048, 0xFF));
        ExpectSpareCodes(clean);
        Bytes map = PageBytes(1, block, 1);
        EXPECT_EQ(map[1], 0xF3);
        EXPECT_EQ(map[255], 0x3F);
        map[1] = map[255] = 0xFF;
        EXPECT_EQ(Slice(map, 0, 2048), Bytes(2048, 0xFF));
        ExpectSpareCodes(PageBytes(1, block, 1));
        // Pages 2 and up of the table blocks come from the image.
        EXPECT_EQ(PageBytes(1, block, 2), ImagePage(block, 2));
    }
}

TEST_F(SkipKwBbtTest, WorkSpaceMustHoldSixteenPages) {
    Host().SetWorkSpaceSize(16 * 2112);
    EXPECT_TRUE(Build(kKwBbt, Geometry::X8LargePage()));
    Host().SetWorkSpaceSize(16 * 2112 - 1);
    auto error = ErrorOf([&] { Build(kKwBbt, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_WORKSPACE);
    EXPECT_EQ(error->message, "Work Space not large enough, check Database !!!");
}

TEST_F(SkipKwBbtTest, RefusesGeometriesOtherThan8BitLargePages) {
    for (const Geometry& g : {Geometry::BuildDevice(), Geometry().Page(2048, 64), Geometry::X8SmallPage(),
                              Geometry::X8LargePage().Blocks(8193)}) {
        auto error = ErrorOf([&] { Construct(kKwBbt, g); });
        ASSERT_TRUE(error) << g.bus_width << " " << g.main_words << " " << g.blocks;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Not supported NAND GEOMETRY ");
    }
}

TEST_F(SkipKwBbtTest, ProgramListHoldsTheBodyAndTheTableBlocks) {
    Build(kKwBbt, Geometry::X8LargePage());
    Blocks expected = Range(0, 1003);
    expected.push_back(1022);
    expected.push_back(1023);
    EXPECT_EQ(ProgramList(), expected);
}

TEST_F(SkipKwBbtTest, ASocketWhoseBodyReachesTheTablesIsFailedAlone) {
    Build(kKwBbt, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{3, Range(100, 118)}, {2, Range(100, 117)}}));
    EXPECT_EQ(EventLines("Image reaches"), (std::vector<std::string>{"Image reaches the bad block table blocks on Skt1"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 3);
    // Socket 2's body ends just below its tables.
    EXPECT_EQ(Translate(1003)[2], 1021u);
    EXPECT_EQ(Translate(1022)[2], 1022u);
}

TEST_F(SkipKwBbtTest, BodyBlocksLeftOutOfTheProgramListDoNotCount) {
    Build(kKwBbt, Geometry::X8LargePage());
    Host().BlockEnableSet(BLOCK_PROGRAM, 1003, 0);
    EXPECT_FALSE(ReportBadBlocks({{3, Range(100, 118)}}));
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_F(SkipKwBbtTest, DestructorReturnsTheMaps) {
    Build(kKwBbt, Geometry::X8LargePage());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_KW_BBT: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

}  // namespace
