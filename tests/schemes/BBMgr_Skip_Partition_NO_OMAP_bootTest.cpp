// "Skip with Partition style" (149): 16 partitions, no sweep, no tail for
// partition 1, no special-mark template.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using bbtest::Blocks;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kNoOmap = 149;
constexpr uint32_t kPages = 64;

class SkipPartitionNoOmapTest : public bbtest::SchemeFixture {
protected:
    void Partitions(const std::vector<bbtest::Part>& parts) {
        Setting("SMP Partition Number", static_cast<uint32_t>(parts.size()));
        bbtest::WritePartitions(Host(), "SMP Partition", 1, parts, kPages);
    }
};

TEST_F(SkipPartitionNoOmapTest, OnlyTheTailsFromPartitionTwoOnLeaveTheProgramList) {
    Partitions({{0, 9, 4}, {20, 29, 6}, {40, 99, 50}});
    Host().BlockEnableSet(BLOCK_PROGRAM, 15, 0);
    Build(kNoOmap);
    EXPECT_EQ(ProgramList(), Range(0, 14) + Range(16, 25) + Range(30, 89) + Range(100, 1023));
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Scheme()->GetSpecialBBmark(), nullptr);
}

TEST_F(SkipPartitionNoOmapTest, PartitionOneBeyondItsDataIsProgrammedFromTheLinearImage) {
    Partitions({{0, 9, 4}, {20, 29, 6}});
    Build(kNoOmap);
    EXPECT_FALSE(ReportBadBlocks({{0, {2}}, {3, {21, 22}}}));
    EXPECT_EQ(Translation(0, 0, 9), (Blocks{0, 1, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Translation(3, 20, 6), (Blocks{20, 23, 24, 25, 26, 27}));
    EXPECT_EQ(PageBytes(0, 6, 1), ImagePage(6, 1));
    // Between the partitions a block keeps the host's setting and is programmed in place.
    EXPECT_EQ(Translate(15), (Blocks{15, 15, 15, 15}));
    EXPECT_EQ(PageBytes(0, 15, 1), ImagePage(15, 1));
    // Partition 1's last block has no good block left on DUT 0: it reads in
    // place there and gets no data (its place holds block 8's data).
    EXPECT_EQ(Translate(9), (Blocks{9, 9, 9, 9}));
    EXPECT_TRUE(PageBytes(0, 9, 1).empty());
    EXPECT_EQ(PageBytes(1, 9, 1), ImagePage(9, 1));
}

TEST_F(SkipPartitionNoOmapTest, PerPartitionFailuresLeaveTheOtherSocketsGoing) {
    Partitions({{0, 9, 8}, {20, 29, 9}});
    Build(kNoOmap);
    EXPECT_FALSE(ReportBadBlocks({{0, {1, 2, 3}}, {1, {21, 22}}, {2, {5}}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 0 on DUT4 \n",
                                               "Not enough blocks in partition 1 on DUT3 \n"}));
    EXPECT_EQ(SocketFailures().size(), 2u);
    EXPECT_EQ(Translation(2, 4, 3), (Blocks{4, 6, 7}));
}

TEST_F(SkipPartitionNoOmapTest, DestructorLine) {
    Partitions({});
    Build(kNoOmap);
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines().front(), "BBMgr_SkipMPF_No_OMAP: dtor");
}

}  // namespace

// ---------------------------------------------------------------- whole jobs

namespace {

using test::SchemeJobTest;

// Partition 1: blocks 0..9 with 4 blocks of data (its tail stays in the
// program list), partition 2: 20..29 with 6; the image runs on to block 39,
// so blocks 10..19 and 30..39 are programmed in place.
test::Settings NoOmapLayout() {
    const uint32_t p = SchemeJobTest::PAGES;
    return {{"SMP Partition Number", 2},
            {"SMP Partition 1 Start", 0},      {"SMP Partition 1 End", 10 * p - 1},  {"SMP Partition 1 Length", 4 * p},
            {"SMP Partition 2 Start", 20 * p}, {"SMP Partition 2 End", 30 * p - 1},  {"SMP Partition 2 Length", 6 * p}};
}
constexpr uint32_t kJobBlocks = 40;

class SkipPartitionNoOmapJobTest : public SchemeJobTest {
protected:
    // DUT `dut`'s image blocks: each partition walked over its good blocks
    // (partition 2's tail left out), every other block in place where it is good.
    BlockPlacement Placement(int dut) const {
        const Blocks& bad = config.nand.duts[dut].faults.bad_blocks;
        auto good = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) == bad.end(); };
        BlockPlacement placement;
        auto walk = [&](uint32_t start, uint32_t end, uint32_t length) {
            uint32_t phys = start;
            for (uint32_t l = start; l < start + length; ++l, ++phys) {
                while (phys <= end && !good(phys)) ++phys;
                if (phys > end) break;
                placement[l] = phys;
            }
        };
        walk(0, 9, 10);
        walk(20, 29, 6);
        for (uint32_t b : Range(10, 19) + Range(30, kJobBlocks - 1))
            if (good(b)) placement[b] = b;
        return placement;
    }
};

TEST_F(SkipPartitionNoOmapJobTest, AListedBadBlockOutsideThePartitionsGetsNoData) {
    BadBlocks(1, {31});  // after the last partition, inside the image (operator socket 3)
    BadBlocks(2, {15});  // between the partitions
    BadBlocks(3, {9});   // the last block of partition 1, well within its allowance
    Begin(kNoOmap, NoOmapLayout());
    SetImage(RandomImage(kJobBlocks));
    ASSERT_EQ(Road(), "") << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        ExpectFlash(dut, Placement(dut));
    }
    // The factory marks of the bad blocks are still there.
    EXPECT_EQ(Flash(1, 31, 0)[MAIN_BYTES], 0x00);
    EXPECT_EQ(Flash(2, 15, 0)[MAIN_BYTES], 0x00);
    EXPECT_EQ(Flash(3, 9, 0)[MAIN_BYTES], 0x00);

    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(0), Blocks{});
    EXPECT_EQ(ListedBad(1), Blocks{31});
    EXPECT_EQ(ListedBad(2), Blocks{15});
    EXPECT_EQ(ListedBad(3), Blocks{9});
}

}  // namespace
