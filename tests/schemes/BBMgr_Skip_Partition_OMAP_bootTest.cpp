// "Skip with Partition style" (120): 16 partitions without a sweep, and a
// boot-block partition whose blocks all carry copies of image block 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Part;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kOmap = 120;
constexpr uint32_t kPages = 64;

class SkipPartitionOmapTest : public bbtest::SchemeFixture {
protected:
    void Partitions(const std::vector<Part>& parts) {
        Setting("SMP Partition Number", static_cast<uint32_t>(parts.size()));
        bbtest::WritePartitions(Host(), "SMP Partition", 1, parts, kPages);
    }
    // A small x8 device whose image the host holds before set-up reads block 0.
    BadBlockMgr* BuildX8() {
        const Geometry geometry = Geometry::X8LargePage().Blocks(64).BadMax(4);
        Host().SetWorkSpaceSize(geometry.BlockBytes());
        Construct(kOmap, geometry);
        Image();
        Scheme()->Initialize();
        return Scheme();
    }
};

TEST_F(SkipPartitionOmapTest, BootPartitionGetsCopiesOfImageBlockZero) {
    Partitions({{0, 3, 1}, {10, 19, 8}});
    BuildX8();
    // All of partition 1 but its last block; partition 2's tail goes; the rest keeps the host's setting.
    EXPECT_EQ(ProgramList(), Range(0, 2) + Range(4, 17) + Range(20, 63));
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());

    EXPECT_FALSE(ReportBadBlocks({{1, {1}}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(Translation(1, 0, 3), (Blocks{0, 2, 3}));
    for (uint32_t block : {0u, 1u, 2u}) {
        for (int dut = 0; dut < 4; ++dut) {
            EXPECT_EQ(PageBytes(dut, block, 0), ImagePage(0, 0)) << block;
            EXPECT_EQ(PageBytes(dut, block, 63), ImagePage(0, 63)) << block;
        }
    }
    // Beyond the boot partition the linear image.
    EXPECT_EQ(PageBytes(0, 10, 5), ImagePage(10, 5));
    EXPECT_EQ(Scheme()->NumWordsProgPerPageGet(1, 0), 2112u);
}

TEST_F(SkipPartitionOmapTest, TwoBadBlocksInTheBootPartitionFailThatSocket) {
    Partitions({{0, 3, 4}});
    BuildX8();
    EXPECT_FALSE(ReportBadBlocks({{2, {1, 2}}, {0, {3}}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 0 on DUT2 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x4);
}

TEST_F(SkipPartitionOmapTest, CopiesAreTakenOnceAtSetUp) {
    Partitions({{0, 3, 4}});
    BuildX8();
    const std::vector<uint8_t> copy = PageBytes(0, 2, 7);
    std::vector<uint8_t> image = Image();
    std::fill(image.begin(), image.end(), uint8_t{0x5A});
    SetImage(image);
    EXPECT_EQ(PageBytes(0, 2, 7), copy);
}

TEST_F(SkipPartitionOmapTest, WorkSpaceSmallerThanABlockIsRefused) {
    Partitions({{0, 3, 4}});
    Host().SetWorkSpaceSize(Geometry::X8LargePage().BlockBytes() - 1);
    auto error = ErrorOf([&] { Build(kOmap, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_WORKSPACE);
    EXPECT_EQ(error->message, "Work Space not large enough, check Database !!!");
}

TEST_F(SkipPartitionOmapTest, BootPartitionIsRequired) {
    Partitions({});
    Host().SetWorkSpaceSize(Geometry::X8LargePage().BlockBytes());
    auto error = ErrorOf([&] { Build(kOmap, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "SMP Partition 1 (the boot block partition) is missing.");
}

TEST_F(SkipPartitionOmapTest, PartitionCountIsBoundedBySixteen) {
    std::vector<Part> parts;
    for (uint32_t n = 0; n < 17; ++n) parts.push_back({n * 10, n * 10 + 9, 5});
    Partitions(parts);
    Host().SetWorkSpaceSize(Geometry::X8LargePage().BlockBytes());
    auto error = ErrorOf([&] { Build(kOmap, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "SMP Partition Number above 16 is not supported.");
}

TEST_F(SkipPartitionOmapTest, DestructorLeavesTheWorkSpaceToTheHost) {
    Partitions({{0, 3, 4}});
    BuildX8();
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines().front(), "BBMgr_SkipMPF_OMAP: dtor");
}

}  // namespace
