// "Qualcomm MSM EFS Skip" (43): the EFS layout with the gap skip-mapped below
// the device FS start, and a bad device FS start block accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;

constexpr uint32_t kSkipEfs = 43;
constexpr uint32_t UNMAPPED = 0xFFFFFFFF;

class QualcommSkipEfsTest : public bbtest::SchemeFixture {
protected:
    Blocks EraseOffBelow(uint32_t end) {
        Blocks off;
        for (uint32_t b = 0; b < end; ++b)
            if (!Host().BlockEnabled(BLOCK_ERASE, b)) off.push_back(b);
        return off;
    }
};

TEST_F(QualcommSkipEfsTest, TheGapIsMappedOntoTheBlocksBelowTheFsStart) {
    Build(kSkipEfs);  // 1024 blocks, 20 allowed; FS starts 1023, boot/code 900
    ASSERT_FALSE(ReportBadBlocks({}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(Translation(0, 0, 900), Range(0, 899));
    EXPECT_EQ(Translation(3, 900, 123), Range(900, 1022));
    EXPECT_EQ(EraseOffBelow(1024), Blocks{});
    // The gap is mapped, but still not programmed.
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 900));
}

TEST_F(QualcommSkipEfsTest, GapBlocksWithoutRoomStayUnmappedAndUnerased) {
    Build(kSkipEfs);
    ASSERT_FALSE(ReportBadBlocks({{1, {5, 950}}}));
    EXPECT_EQ(Translation(1, 4, 2), (Blocks{4, 6}));
    EXPECT_EQ(Translation(1, 899, 2), (Blocks{900, 901}));
    EXPECT_EQ(Translation(1, 948, 2), (Blocks{949, 951}));
    EXPECT_EQ(Translation(1, 1020, 3), (Blocks{1022, UNMAPPED, UNMAPPED}));
    EXPECT_EQ(EraseOffBelow(1024), (Blocks{1021, 1022}));
    EXPECT_EQ(Translation(0, 1020, 3), (Blocks{1020, 1021, 1022}));
}

TEST_F(QualcommSkipEfsTest, ABadDeviceFsStartIsAccepted) {
    Build(kSkipEfs, Geometry().Blocks(2048));
    EXPECT_FALSE(ReportBadBlocks({{2, {1023}}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(Translate(1023), (Blocks{1023, 1023, 1024, 1023}));
    EXPECT_EQ(Translation(2, 2027, 1), (Blocks{2028}));

    Build(9, Geometry().Blocks(2048));  // the EFS scheme itself refuses it
    ReportBadBlocks({{2, {1023}}});
    EXPECT_EQ(EventLines("Device FS Start"), (std::vector<std::string>{"Device FS Start block is bad on DUT 2."}));
}

TEST_F(QualcommSkipEfsTest, ThePaddingAbsorbsTheBadBlocksUpToTheFsStart) {
    Setting("EFS: Boot/Code Partition Size", 1013);  // padding 10
    Build(kSkipEfs);
    EXPECT_FALSE(ReportBadBlocks({{0, Range(1014, 1023)}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_FALSE(ReportBadBlocks({{0, Range(1013, 1023)}}));
    EXPECT_EQ(EventLines("There are too many"),
              (std::vector<std::string>{"There are too many bad blocks before the FS start on the device need:10 "
                                        "blocks of padding on DUT4 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x01);
    EXPECT_EQ(SocketFailures()[0].data, 1);
}

TEST_F(QualcommSkipEfsTest, SettingChecksAreTheEfsSchemes) {
    Setting("EFS: Device Start block", 900);
    Setting("EFS: Image Start block", 950);
    auto error = ErrorOf([&] { Build(kSkipEfs); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Device FS start is less than the Image FS start.");
}

TEST_F(QualcommSkipEfsTest, DestructorRunsTheEfsChain) {
    const auto heap_before = Host().LiveAllocations();
    Build(kSkipEfs);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), heap_before);
    const auto lines = DebugLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "BBMgr_QualcommSkipEFS: dtor");
    EXPECT_EQ(lines[1], "BBMgr_QualcommEFS: dtor");
    EXPECT_EQ(lines.back(), "BadBlockMgr: dtor");
}

}  // namespace
