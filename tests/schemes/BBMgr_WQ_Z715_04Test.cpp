// "Pratnovex Z715 0.4" (182): the Qualcomm v2.1 layout with partition 0 kept
// in place (its bad blocks are not written on their socket), block 7 required
// good when further partitions are used, and "BB Mark position" indexing the
// template directly on x16 devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Part;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kZ715 = 182;
// One block of the x8 large-page device in words (bytes): 64 x 2112.
constexpr uint32_t kX8BlockWords = 135168;

class Z715Test : public bbtest::PartitionFixture {
protected:
    void Layout(const std::vector<Part>& parts, uint32_t data_offset = 0) {
        Setting("QMP Max Partitions", static_cast<uint32_t>(parts.size()));
        Setting("QMP Data Offset", data_offset);
        bbtest::WritePartitions(Host(), "QMP Partition", 0, parts);
    }
    // The DUTs that the scheme hands page data to for one page.
    uint16_t WrittenDuts(uint32_t block, uint32_t page = 0) {
        const bbtest::PageData p = Page(block, page);
        uint16_t duts = 0;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            if (p.For(i) != nullptr) duts = static_cast<uint16_t>(duts | 1u << i);
        return duts;
    }
};

TEST_F(Z715Test, PartitionZeroKeepsEveryBlockInPlace) {
    Layout({{0, 5, 6}, {6, 1023, 900}});
    Build(kZ715, Geometry::X8LargePage());
    EXPECT_EQ(ProgramList(), Range(0, 5) + Range(6, 905));
    EXPECT_FALSE(ReportBadBlocks({{1, {3, 10}}}));
    EXPECT_EQ(Translation(1, 0, 6), (Blocks{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Translation(0, 0, 6), (Blocks{0, 1, 2, 3, 4, 5}));
    // The bad block is not written on its socket; the other partition skips as v2.1 does.
    EXPECT_EQ(WrittenDuts(3), 0xD);
    EXPECT_EQ(WrittenDuts(3, 63), 0xD);
    EXPECT_EQ(WrittenDuts(2), 0xF);
    EXPECT_EQ(Page(2, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(Translation(1, 9, 2), (Blocks{9, 11}));
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_F(Z715Test, PartitionZeroFollowsTheHeader) {
    // A one-block header: image blocks 1 to 4 are device blocks 0 to 3.
    Layout({{0, 3, 4}, {4, 1023, 900}}, kX8BlockWords);
    Build(kZ715, Geometry::X8LargePage());
    EXPECT_EQ(ProgramList(), Range(1, 4) + Range(5, 904));
    ReportBadBlocks({{2, {2}}});
    EXPECT_EQ(Translation(2, 1, 4), (Blocks{0, 1, 2, 3}));
    EXPECT_EQ(WrittenDuts(3), 0xB);
    EXPECT_EQ(WrittenDuts(2), 0xF);
}

TEST_F(Z715Test, BadBlockSevenFailsTheSocketOncePerFurtherPartition) {
    Layout({{0, 5, 6}, {10, 99, 80}, {100, 199, 90}, {200, 1023, 800}});
    Build(kZ715, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{2, {7}}}));
    EXPECT_EQ(EventLines("Block#7"), (Lines(3, "Block#7 is bad on DUT2 \n")));
    ASSERT_EQ(SocketFailures().size(), 3u);
    for (const auto& f : SocketFailures()) {
        EXPECT_EQ(f.op, AlgorithmTypes::READ);
        EXPECT_EQ(f.mask, 1u << 2);
    }
}

TEST_F(Z715Test, BlockSevenIsNotCheckedWithPartitionZeroAlone) {
    Layout({{0, 19, 20}});
    Build(kZ715, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{0, {7}}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(WrittenDuts(7), 0xE);
}

TEST_F(Z715Test, FurtherPartitionsFailTheirSocketOnlyAndNoSocketLeftEnds) {
    Layout({{0, 5, 6}, {6, 15, 8}, {16, 1023, 900}});
    Build(kZ715, Geometry::X8LargePage());
    // Partition 1 spares two blocks.
    EXPECT_FALSE(ReportBadBlocks({{0, {8, 9, 10}}, {3, {8, 9}}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 1 on DUT4 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u);
    EXPECT_EQ(Translation(3, 6, 8), (Blocks{6, 7, 10, 11, 12, 13, 14, 15}));

    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{1, {8, 9, 10}}}));
}

TEST_F(Z715Test, MarkPositionIndexesTheTemplateOnX16) {
    Layout({{0, 5, 6}, {6, 1023, 900}});
    Setting("BB Mark position", 6);
    Build(kZ715);
    EXPECT_EQ(Template(), Codes(64, {{0, 1}, {6, 1}}));
    Build(kZ715, Geometry::X8SmallPage());
    EXPECT_EQ(Template(), Codes(64, {{5, 3}, {6, 3}}));
    Setting("BB Mark position", 63);
    auto error = BuildError(kZ715);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
}

TEST_F(Z715Test, DestructorLines) {
    Layout({{0, 5, 6}, {6, 1023, 900}});
    const size_t before = Host().LiveAllocations();
    Build(kZ715);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_WQ_Z715_04: dtor", "BBMgr_QualcommMPF_21: dtor", "BBMgr_Qualcomm: dtor",
                                   "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
