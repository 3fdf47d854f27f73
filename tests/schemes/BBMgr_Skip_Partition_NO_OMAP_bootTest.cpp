// "Skip with Partition style" (149): 16 partitions, no sweep, no tail for
// partition 1, no special-mark template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"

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
