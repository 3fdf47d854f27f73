// "MTK_MTD_MP" (213): partitions given in bytes, data back to back in the
// image, each partition's blocks pushed up by every bad block from block 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using Lines = std::vector<std::string>;

constexpr uint32_t kMtkMtd = 213;
constexpr uint32_t kBlockBytes = 2048 * 64;  // main area of one block, x8 large page

class MtkMtdTest : public bbtest::SchemeFixture {
protected:
    void Partition(int n, uint32_t phys_start, uint32_t data_size) {
        Setting("Partition " + std::to_string(n) + " Physical Start", phys_start);
        Setting("Partition " + std::to_string(n) + " Data Size", data_size);
    }
    void BuildX8() { Build(kMtkMtd, Geometry::X8LargePage()); }
};

TEST_F(MtkMtdTest, PartitionDataFollowsBackToBackInTheImage) {
    Partition(0, 0, 2 * kBlockBytes);
    Partition(1, 10 * kBlockBytes, 3 * kBlockBytes);
    BuildX8();
    EXPECT_EQ(ProgramList(), (Blocks{0, 1, 2, 3, 4}));
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
    EXPECT_EQ(EventLines("Partition #"),
              (Lines{"Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#2\n",
                     "Partition #1: PhyStartBlock#10, DataStartBlock#2, DataBlocks#3\n"}));
    EXPECT_EQ(EventLines("Please note"),
              (Lines{"Please note data blocks should be continuously allocated, NO padding data!!!!\n",
                     "Please note FW >= 5.35.00 required!!!!\n"}));

    ReportBadBlocks({{1, {3}}});
    EXPECT_EQ(Translation(0, 0, 5), (Blocks{0, 1, 10, 11, 12}));
    // Every bad block from block 0 up to the target counts, also below the partition.
    EXPECT_EQ(Translation(1, 0, 5), (Blocks{0, 1, 11, 12, 13}));
}

TEST_F(MtkMtdTest, PartialBlocksAreDroppedAndTheNextPartitionFollowsTheRoundedCount) {
    Partition(0, 0, 2 * kBlockBytes + 100);
    Partition(1, 20 * kBlockBytes, kBlockBytes);
    BuildX8();
    EXPECT_EQ(ProgramList(), (Blocks{0, 1, 2}));
    ReportBadBlocks({});
    EXPECT_EQ(Translate(2), (Blocks{20, 20, 20, 20}));
}

TEST_F(MtkMtdTest, PartitionWithoutPhysicalStartTakesImageRoomButIsNotProgrammed) {
    Setting("Partition 0 Data Size", 2 * kBlockBytes);
    Partition(1, 8 * kBlockBytes, kBlockBytes);
    BuildX8();
    EXPECT_EQ(ProgramList(), (Blocks{2}));
    EXPECT_EQ(EventLines("Partition #"), (Lines{"Partition #1: PhyStartBlock#8, DataStartBlock#2, DataBlocks#1\n"}));
    ReportBadBlocks({});
    EXPECT_EQ(Translate(2)[0], 8u);
}

TEST_F(MtkMtdTest, BlocksTheHostLeftOutStayOut) {
    Partition(0, 0, 4 * kBlockBytes);
    Host().BlockEnableSet(BLOCK_PROGRAM, 1, 0);
    BuildX8();
    EXPECT_EQ(ProgramList(), (Blocks{0, 2, 3}));
}

TEST_F(MtkMtdTest, BlockOfNoPartitionIsError40) {
    Partition(0, 0, 2 * kBlockBytes);
    BuildX8();
    ReportBadBlocks({});
    ClearDebug();
    auto error = ErrorOf([&] { Translate(2); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(error->message, "blk = #2, doesn't belongs to any partition!");
    EXPECT_EQ(DebugLines(), (Lines{"blk = #2, doesn't belongs to any partition!"}));
}

TEST_F(MtkMtdTest, TranslationPastTheDeviceIsError40EvenOnAnInactiveSocket) {
    Partition(0, 1020 * kBlockBytes, 4 * kBlockBytes);
    BuildX8();
    ReportBadBlocks({{2, {100}}});
    ActiveDuts(0xB);  // DUT 2 takes no part
    EXPECT_EQ(Translate(2), (Blocks{1022, 1022, 1023, 1022}));
    ClearDebug();
    auto error = ErrorOf([&] { Translate(3); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(DebugLines(), (Lines{"blk = #3, dut = #2, translated_block_nums#1024 OVER RANGE as >= #1024 blcks"}));
}

TEST_F(MtkMtdTest, OverlappingPartitionsAreRefused) {
    Partition(0, 0, 4 * kBlockBytes);
    Partition(3, 3 * kBlockBytes, kBlockBytes);
    auto error = ErrorOf([&] { BuildX8(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Partition 3 overlaps partition 0 on the device.");
    // Touching ranges are fine.
    Partition(3, 4 * kBlockBytes, kBlockBytes);
    BuildX8();
    ReportBadBlocks({});
    EXPECT_EQ(Translate(4)[0], 4u);
}

TEST_F(MtkMtdTest, BadBlocksAreJudgedByTheBaseRulesOnly) {
    Partition(0, 0, 4 * kBlockBytes);
    BuildX8();
    EXPECT_FALSE(ReportBadBlocks({{0, {1, 2, 3}}}));
    EXPECT_TRUE(SocketFailures().empty());
    ReportBadBlocks({{3, {0}}});
    EXPECT_EQ(EventLines("Block 0"), (Lines{"Block 0 is bad on Skt1"}));
}

TEST_F(MtkMtdTest, PrintsItsLifeToTheDebugOutput) {
    ClearDebug();
    BuildX8();
    const auto lines = DebugLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "BBMgr_MTK_MTD_MP: ctor");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BBMgr_MTK_MTD_MP::Initialize()"), lines.end());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_MTK_MTD_MP: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
