// "BroadCom XOR Remapping" (86): the Qualcomm multi-partition layout in the
// images' XOR address view, where the device's 4 MiB slices come in reverse
// order; bad blocks are counted and skipped in the view's numbering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kXor = 86;

// 128 KiB main area per block: 32 blocks per 4 MiB slice.
Geometry Device(uint32_t blocks) { return Geometry::X8LargePage().Blocks(blocks); }

class XorRemappingTest : public bbtest::PartitionFixture {};

TEST_F(XorRemappingTest, SlicesComeInReverseOrderOn128MiB) {
    Partitions({{0, 1023, 1000}});
    Build(kXor, Device(1024));
    ReportBadBlocks({});
    EXPECT_EQ(Translation(0, 0, 2), (Blocks{992, 993}));
    EXPECT_EQ(Translation(0, 31, 3), (Blocks{1023, 960, 961}));
    EXPECT_EQ(Translate(1023), (Blocks{31, 31, 31, 31}));
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Scheme()->GetSpecialBBmark(), nullptr);
}

TEST_F(XorRemappingTest, StartOffsetFollowsTheDeviceSize) {
    const struct {
        uint32_t blocks;
        const char* debug_line;
        uint32_t block_of_logical_0;
    } cases[] = {
        {1024, "m_dev_blocks = 1024, m_dwStartOffset = 0x18000000", 992},
        {2048, "m_dev_blocks = 2048, m_dwStartOffset = 0x10000000", 2016},
        {4096, "m_dev_blocks = 4096, m_dwStartOffset = 0x   0", 4064},
    };
    for (const auto& c : cases) {
        Partitions({{0, c.blocks - 1, c.blocks - 20}});
        ClearDebug();
        Build(kXor, Device(c.blocks));
        const auto lines = DebugLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.debug_line), lines.end()) << c.blocks;
        ReportBadBlocks({});
        EXPECT_EQ(Translate(0)[0], c.block_of_logical_0) << c.blocks;
    }
}

TEST_F(XorRemappingTest, BadBlocksAreSkippedInTheView) {
    Partitions({{0, 31, 30}, {32, 1023, 900}});
    Build(kXor, Device(1024));
    EXPECT_EQ(ProgramList(), Range(0, 29) + Range(32, 931));
    // Device block 992 is view block 0; device blocks 900 to 902 are view blocks 100 to 102.
    EXPECT_FALSE(ReportBadBlocks({{1, {992}}, {2, {900, 901, 902}}}));
    EXPECT_EQ(Translate(0), (Blocks{992, 993, 992, 992}));
    EXPECT_EQ(Translation(2, 98, 3), (Blocks{898, 899, 903}));
    EXPECT_EQ(Translation(0, 98, 3), (Blocks{898, 899, 900}));
    EXPECT_EQ(ProgrammedBlocks(1).front(), 993u);
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_F(XorRemappingTest, ReserveIsCountedInTheView) {
    Partitions({{0, 31, 30}, {32, 1023, 900}});
    Build(kXor, Device(1024));
    // Device blocks 992 to 994 are the view's first partition, which spares
    // two blocks; device blocks 1 to 3 lie in the view's second partition.
    EXPECT_FALSE(ReportBadBlocks({{0, {992, 993, 994}}, {3, {1, 2, 3}}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 0 on DUT4 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u);
    EXPECT_EQ(Translation(3, 0, 2), (Blocks{992, 993}));

    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{2, {992, 993, 994}}}));
}

TEST_F(XorRemappingTest, PartitionsBeyondTheViewAreSkipMappedOnTheDevice) {
    Partitions({{0, 4095, 4000}, {4096, 8191, 4000}});
    Build(kXor, Device(8192).BadMax(8));
    ReportBadBlocks({{0, {4097}}});
    EXPECT_EQ(Translate(0)[0], 4064u);
    EXPECT_EQ(Translation(0, 4096, 3), (Blocks{4096, 4098, 4099}));
    EXPECT_EQ(Translation(1, 4096, 3), (Blocks{4096, 4097, 4098}));
}

TEST_F(XorRemappingTest, DevicesTheViewDoesNotCoverAreRefused) {
    Partitions({{0, 99, 90}});
    for (const Geometry& g : {Geometry::X8SmallPage(), Device(1536), Device(3072)}) {
        auto error = BuildError(kXor, g);
        ASSERT_TRUE(error) << g.blocks;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Device size is not supported by the XOR address view.");
    }
    EXPECT_EQ(Host().BlockEnableCommits(), 0);
}

TEST_F(XorRemappingTest, DestructorLineAndHeap) {
    Partitions({{0, 99, 90}});
    const size_t before = Host().LiveAllocations();
    Build(kXor, Device(1024));
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_QX710_Broadcom: dtor", "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
