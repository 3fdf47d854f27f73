// The base schemes: no handling (0), skip (1) and its Qualcomm copy (6).
#include <gtest/gtest.h>

#include <string>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;

class BaseSchemesTest : public bbtest::SchemeFixture {};

// Every scheme that skips exactly as "Skip Bad Blocks" does.
class SkipLikeTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Ids, SkipLikeTest, ::testing::Values(1u, 6u));

TEST_P(SkipLikeTest, SkipsEachSocketsBadBlocks) {
    Build(GetParam());
    EXPECT_FALSE(ReportBadBlocks({{2, {10, 11, 13}}}));
    EXPECT_EQ(Translation(2, 9, 4), (Blocks{9, 12, 14, 15}));
    EXPECT_EQ(Translation(0, 9, 4), (Blocks{9, 10, 11, 12}));
    EXPECT_EQ(TranslationTable(9, 4), "9: 9 9 9 9\n"
                                      "10: 10 10 12 10\n"
                                      "11: 11 11 14 11\n"
                                      "12: 12 12 15 12\n");
}

TEST_P(SkipLikeTest, KeepsTheAllowanceFreeAtTheTop) {
    Build(GetParam());  // 1024 blocks, 20 bad blocks allowed
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1004u);
    EXPECT_EQ(ProgrammedBlocks(0).size(), 1004u);
    Build(GetParam(), Geometry().ImageBlocks(900));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 900u);
}

TEST_P(SkipLikeTest, LastLogicalBlockAndTheDeviceEnd) {
    Build(GetParam());
    ReportBadBlocks({{bbtest::DutOfSocket(3), Blocks{1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017,
                                1018, 1019, 1020, 1021, 1022, 1023}}});
    EXPECT_EQ(Translate(1003)[1], 1003u);

    Blocks low;
    for (uint32_t b = 100; b < 120; ++b) low.push_back(b);
    ReportBadBlocks({{1, low}});
    EXPECT_EQ(Translate(1003)[1], 1023u);
    // Nothing at or beyond the device reaches the bus, whether the DUT takes part or not.
    for (uint16_t active : {0xF, 0xD}) {
        ActiveDuts(active);
        auto error = ErrorOf([&] { Translate(1004); });
        ASSERT_TRUE(error) << active;
        EXPECT_EQ(error->code, ERR_ADDR_RANGE);
        EXPECT_NE(error->message.find("logical block 1004 "), std::string::npos) << error->message;
    }
}

TEST_P(SkipLikeTest, SocketRulesOfTheBaseApply) {
    Build(GetParam());
    ReportBadBlocks({{3, {0}}});
    EXPECT_EQ(EventLines("Block 0"), (std::vector<std::string>{"Block 0 is bad on Skt1"}));
}

TEST_P(SkipLikeTest, PagesComeFromTheLinearImage) {
    Build(GetParam(), Geometry::X8LargePage().Blocks(64).BadMax(4));
    ReportBadBlocks({{0, {2}}});
    // Logical block 3 is image block 3 wherever it is written.
    EXPECT_EQ(PageBytes(0, 3, 63), ImagePage(3, 63));
    EXPECT_EQ(PageBytes(0, 3, 63).size(), 2112u);
}

TEST_F(BaseSchemesTest, QualcommDestructorRunsTheSkipChain) {
    Build(6);
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

TEST_F(BaseSchemesTest, NoneWritesBlockForBlockAndAcceptsAnyDevice) {
    Build(0, Geometry().ImageBlocks(1030));
    EXPECT_FALSE(ReportBadBlocks({{0, {0, 5}}, {1, {0}}, {2, {0}}, {3, {0}}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(TranslationTable(5, 1), "5: 5 5 5 5\n");
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1030u);
}

struct MarkerCase {
    uint32_t main_words;
    uint32_t setting;
    uint32_t offset;
};

TEST_F(BaseSchemesTest, NoneMovesTheMarkerOnLargePages) {
    for (const MarkerCase& c : {MarkerCase{2048, 1, 48}, MarkerCase{2048, 2, 0}, MarkerCase{1024, 0, 0}}) {
        Setting("Bad Block Marker Offset", c.setting);
        Build(0, Geometry().Page(c.main_words, 64));
        EXPECT_EQ(Scheme()->GetBadBlockMarkOffset(), c.offset) << c.main_words << " " << c.setting;
    }
    Setting("Bad Block Marker Offset", 1);
    auto error = ErrorOf([&] { Build(0, Geometry().Page(512, 16)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Invalid setting for \"BB Marker Offset\"");
}

}  // namespace
