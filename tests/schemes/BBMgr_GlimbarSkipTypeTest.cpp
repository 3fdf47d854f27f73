// "Mixed style Multiple Partition" (203): a boot partition of 8 blocks for 4
// image blocks and a file-system partition from block 8.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kGlimbar = 203;
const char* const kFsLength = "Glimbar FileSystem Partition Length";

class GlimbarTest : public bbtest::SchemeFixture {};

TEST_F(GlimbarTest, DefaultLengthLeavesTheAllowanceFreeAtTheTop) {
    Host().BlockEnableSet(BLOCK_PROGRAM, 500, 0);  // the scheme decides every block
    Build(kGlimbar);
    EXPECT_EQ(ProgramList(), Range(0, 999));
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    // 20 bad blocks in the file system fit, 21 are more than the base allows.
    EXPECT_FALSE(ReportBadBlocks({{0, Range(100, 119)}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(Translate(999)[0], 1023u);
}

TEST_F(GlimbarTest, EachPartitionSkipsItsOwnBadBlocks) {
    Build(kGlimbar);
    EXPECT_FALSE(ReportBadBlocks({{1, {2, 9}}, {3, {8, 500}}}));
    EXPECT_EQ(Translation(1, 0, 6), (Blocks{0, 1, 3, 4, 8, 10}));
    EXPECT_EQ(Translation(0, 0, 6), (Blocks{0, 1, 2, 3, 8, 9}));
    EXPECT_EQ(TranslationTable(495, 2), "495: 499 500 499 501\n"
                                        "496: 500 501 500 502\n");
    const Blocks dut3 = ProgrammedBlocks(3);
    EXPECT_EQ(dut3.size(), 1000u);
    EXPECT_EQ(std::count(dut3.begin(), dut3.end(), 500u) + std::count(dut3.begin(), dut3.end(), 8u), 0);
}

TEST_F(GlimbarTest, FiveBadBlocksInTheBootPartitionFailThatSocket) {
    Build(kGlimbar);
    EXPECT_FALSE(ReportBadBlocks({{2, {1, 2, 3, 5, 7}}, {0, {1, 2, 3, 5}}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 0 on skt 2 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(SocketFailures()[0].mask, 0x4);
    EXPECT_EQ(Translation(0, 0, 4), (Blocks{0, 4, 6, 7}));
}

TEST_F(GlimbarTest, LongerFileSystemLeavesFewerSpareBlocks) {
    Setting(kFsLength, 1000);  // 16 spare blocks
    Build(kGlimbar);
    EXPECT_EQ(ProgramList(), Range(0, 1003));
    EXPECT_FALSE(ReportBadBlocks({{0, Range(100, 115)}, {1, Range(100, 116)}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 1 on skt 3 \n"}));
    EXPECT_EQ(Translate(1003)[0], 1023u);
}

TEST_F(GlimbarTest, SpareBlocksBoundTheLargerAllowance) {
    Setting(kFsLength, 991);  // 25 spare blocks, 40 allowed
    Build(kGlimbar, Geometry().BadMax(40));
    EXPECT_FALSE(ReportBadBlocks({{0, Range(100, 125)}, {1, Range(100, 124)}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 1 on skt 4 \n"}));
    EXPECT_EQ(Translate(994)[1], 1023u);
}

TEST_F(GlimbarTest, NoSocketLeftEndsThePowerUp) {
    Build(kGlimbar);
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{3, {1, 2, 3, 4, 5}}}));
}

TEST_F(GlimbarTest, FileSystemLongerThanItsPartitionIsRefused) {
    Setting(kFsLength, 1017);
    EXPECT_EQ(bbtest::Refusal(ErrorOf([&] { Build(kGlimbar); })),
              "Glimbar FileSystem Partition Length exceeds the file system partition.");
    Setting(kFsLength, 1016);
    EXPECT_EQ(bbtest::Refusal(ErrorOf([&] { Build(kGlimbar); })), "no error");
    EXPECT_EQ(ProgramList(), Range(0, 1019));
}

TEST_F(GlimbarTest, SixteenBitDevicesAreWarnedAbout) {
    Build(kGlimbar, Geometry());
    EXPECT_EQ(EventLines("Warning"), (Lines{"Warning: Mixed style for 16bit device has not been implemented yet. Only "
                                            "support remapping function under 16bit mode.\n"}));
    Build(kGlimbar, Geometry::X8LargePage());
    EXPECT_EQ(EventLines("Warning").size(), 1u);
}

TEST_F(GlimbarTest, PrintsItsLifeToTheDebugOutput) {
    ClearDebug();
    Build(kGlimbar);
    const auto lines = DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BBMgr_GlimbarSkipType: construct"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*******StdNand was built at 19:03:46*******************"),
              lines.end());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_GlimbarSkipType: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
