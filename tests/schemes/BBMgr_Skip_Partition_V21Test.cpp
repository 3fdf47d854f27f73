// "Skip with Partition V21 style" (215): the special block range mapped in
// pairs inside the partition that holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using Lines = std::vector<std::string>;

constexpr uint32_t kV21 = 215;
constexpr uint32_t kPages = 64;

class SkipPartitionV21Test : public bbtest::SchemeFixture {
protected:
    // One partition of device blocks first .. last holding `length` blocks.
    void Partition(uint32_t first, uint32_t last, uint32_t length) {
        Setting("SMP Partition Number", 1);
        bbtest::WritePartitions(Host(), "SMP Partition", 1, {{first, last, length}}, kPages);
    }
    void Range(uint32_t first, uint32_t last) {
        Setting("SWP: Special Range Start Block", first);
        Setting("SWP: Special Range End Block", last);
    }
};

TEST_F(SkipPartitionV21Test, DefaultRangeMapsLogicalPairsOntoGoodPhysicalPairs) {
    Partition(0, 4095, 4000);
    Build(kV21, Geometry().Blocks(4096));
    EXPECT_FALSE(ReportBadBlocks({{0, {600}}}));
    EXPECT_EQ(Translation(0, 505, 6), (Blocks{505, 506, 507, 508, 509, 510}));
    // The pair (599, 600) holds bad block 600: the logical pair moves to (601, 602), 599 stays unused.
    EXPECT_EQ(Translation(0, 597, 6), (Blocks{597, 598, 601, 602, 603, 604}));
    EXPECT_EQ(Translation(1, 597, 6), bbtest::Range(597, 602));
    // After the range (3708) single steps again.
    EXPECT_EQ(Translation(0, 3708, 3), (Blocks{3710, 3711, 3712}));
}

TEST_F(SkipPartitionV21Test, PairsAlignToWhereTheWalkStands) {
    Partition(0, 99, 80);
    Range(10, 19);
    Build(kV21);
    ReportBadBlocks({{1, {3}}, {2, {11}}});
    // One bad block below the range: the pairs start at 11.
    EXPECT_EQ(Translation(1, 8, 5), (Blocks{9, 10, 11, 12, 13}));
    // A bad block in the range passes over its whole pair (10, 11).
    EXPECT_EQ(Translation(2, 8, 6), (Blocks{8, 9, 12, 13, 14, 15}));
    EXPECT_EQ(Translation(2, 20, 1), (Blocks{22}));
}

TEST_F(SkipPartitionV21Test, RangeOutsideThePartitionWalksSingleBlocks) {
    Partition(0, 99, 80);
    Range(90, 109);
    Build(kV21);
    ReportBadBlocks({{2, {91}}});
    EXPECT_EQ(Translation(2, 89, 3), (Blocks{89, 90, 92}));
}

TEST_F(SkipPartitionV21Test, PairLossesCountAgainstThePartitionsReserve) {
    // 30 blocks for 28: two bad blocks in different pairs cost four blocks.
    Partition(0, 29, 28);
    Range(10, 19);
    Build(kV21);
    EXPECT_FALSE(ReportBadBlocks({{0, {12, 15}}, {1, {12, 13}}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 0 on DUT4 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x1);
    // Both bad blocks of DUT 1 lie in one pair: its data fits.
    EXPECT_EQ(Translation(1, 10, 4), (Blocks{10, 11, 14, 15}));
    EXPECT_EQ(Translation(1, 27, 1), (Blocks{29}));
}

TEST_F(SkipPartitionV21Test, OddRangeIsRefused) {
    Partition(0, 99, 80);
    Range(10, 20);
    auto error = ErrorOf([&] { Build(kV21); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "The special Range must have even number of blocks!");
}

TEST_F(SkipPartitionV21Test, DestructorLine) {
    Partition(0, 99, 80);
    Build(kV21);
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines().front(), "BBMgr_SkipMPF_V21: dtor");
    EXPECT_EQ(DebugLines().back(), "BadBlockMgr: dtor");
}

}  // namespace
