// "Qualcomm MSM6280 EFS style" (56): the EFS layout with its own acceptance
// of a socket's bad blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t k6280 = 56;

class Efs6280Test : public bbtest::SchemeFixture {
protected:
    void Efs(uint32_t dev_start, uint32_t img_start, uint32_t boot_size) {
        Setting("EFS: Device Start block", dev_start);
        Setting("EFS: Image Start block", img_start);
        Setting("EFS: Boot/Code Partition Size", boot_size);
    }
};

TEST_F(Efs6280Test, MoreBadBlocksThanThePaddingFailTheSocketWithTheReserveLine) {
    Efs(910, 905, 900);  // padding 10
    Build(k6280);
    EXPECT_FALSE(ReportBadBlocks({{1, Range(100, 111)}, {2, Range(100, 109)}}));
    EXPECT_EQ(EventLines("Reserved"), (Lines{"Reserved block array too small, need:12 blocks on DUT3 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(SocketFailures()[0].mask, 0x2);
    // The socket at the padding's limit goes on, skipped from block 0 and from the FS start.
    EXPECT_EQ(Translation(2, 99, 2), (Blocks{99, 110}));
    EXPECT_EQ(Translation(2, 905, 2), (Blocks{910, 911}));
}

TEST_F(Efs6280Test, BadDeviceFsStartBlockIsAcceptedAndSkipped) {
    Efs(910, 905, 900);
    Build(k6280);
    EXPECT_FALSE(ReportBadBlocks({{0, Range(10, 18) + Blocks{910}}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(Translation(0, 905, 2), (Blocks{911, 912}));
    EXPECT_EQ(Translation(0, 890, 1), (Blocks{899}));
    // One more bad block than the padding.
    ReportBadBlocks({{0, Range(10, 19) + Blocks{910}}});
    EXPECT_EQ(EventLines("Reserved"), (Lines{"Reserved block array too small, need:11 blocks on DUT4 \n"}));
}

TEST_F(Efs6280Test, TheBaseAllowanceIsJudgedFirst) {
    Build(k6280);  // defaults: FS start 1023, boot/code 900, padding 123
    EXPECT_FALSE(ReportBadBlocks({{3, Range(100, 120)}}));
    EXPECT_EQ(EventLines("To many"), (Lines{"To many bad blocks on Skt1, need:22 blocks"}));
    EXPECT_TRUE(EventLines("Reserved").empty());
}

TEST_F(Efs6280Test, NoSocketLeftEndsThePowerUpWithoutMaps) {
    Efs(910, 905, 900);
    Build(k6280);
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{0, Range(100, 111)}}));
}

TEST_F(Efs6280Test, GapBlocksAreNeverHandedOutAsUnmapped) {
    Efs(1000, 950, 900);
    Build(k6280, Geometry().ImageBlocks(970));
    ReportBadBlocks({});
    EXPECT_EQ(Translate(920), (Blocks{920, 920, 920, 920}));
    EXPECT_EQ(Translate(950), (Blocks{1000, 1000, 1000, 1000}));
    EXPECT_EQ(ProgrammedBlocks(0), Range(0, 899) + Range(1000, 1019));
}

TEST_F(Efs6280Test, DestructorRunsTheEfsChain) {
    Build(k6280);
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_Qualcomm6280EFS: dtor", "BBMgr_QualcommEFS: dtor", "BBMgr_Qualcomm: dtor",
                                   "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
