// The Qualcomm multi-partition copies with a 64-entry template: "Tolvek
// Multiple Partition style" (190), its V2 (221) with valid page counts for
// partitions 5 and up, and "Multiple Parition Skip for MLC" (153), which
// leaves blank pages unprogrammed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::PageData;
using bbtest::Part;
using bbtest::Range;
using bbtest::UNUSED;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kTolvek = 190;
constexpr uint32_t kTolvekV2 = 221;
constexpr uint32_t kMlc = 153;

using Copy = bbtest::SchemeCopy;

const Copy kCopies[] = {
    {kTolvek, "Tolvek Multiple Partition style", "BBMgr_TolvekMPF: dtor"},
    {kTolvekV2, "Tolvek Multiple Partition V2 style", "BBMgr_TolvekMPF_V2: dtor"},
    {kMlc, "Multiple Parition Skip for MLC", "BBMgr_SkipMPF_MLC: dtor"},
};

class QmpTemplate64Test : public bbtest::PartitionFixture, public ::testing::WithParamInterface<Copy> {
protected:
    void ThreePartitions() { Partitions(bbtest::kThreePartitions); }
};
INSTANTIATE_TEST_SUITE_P(Ids, QmpTemplate64Test, ::testing::ValuesIn(kCopies), bbtest::IdCaseName());

TEST_P(QmpTemplate64Test, GapBlocksOffAndEachSocketMappedPerPartition) {
    ThreePartitions();
    Build(GetParam().id);
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(100, 194) + Range(200, 999));
    EXPECT_EQ(Host().BlockEnableCommits(), 16);
    EXPECT_EQ(EventLines("Bad blocking scheme = "), (Lines{std::string("Bad blocking scheme = ") + GetParam().name}));

    EXPECT_FALSE(ReportBadBlocks({{0, {5, 150}}, {2, {99, 100, 300}}, {3, {1020}}}));
    EXPECT_EQ(ProgrammedBlocks(0), Range(0, 4) + Range(6, 90) + Range(100, 149) + Range(151, 195) + Range(200, 999));
    EXPECT_EQ(ProgrammedBlocks(1), Range(0, 89) + Range(100, 194) + Range(200, 999));
    EXPECT_EQ(ProgrammedBlocks(2), Range(0, 89) + Range(101, 195) + Range(200, 299) + Range(301, 1000));
    EXPECT_EQ(ProgrammedBlocks(3), Range(0, 89) + Range(100, 194) + Range(200, 999));
}

TEST_P(QmpTemplate64Test, APartitionShortOfBlocksFailsThatSocketOnly) {
    ThreePartitions();
    Build(GetParam().id);
    EXPECT_FALSE(ReportBadBlocks({{0, Range(1, 11)}, {1, Range(1, 10)}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 0 on DUT4 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u);
    EXPECT_EQ(ProgrammedBlocks(1), Blocks{0} + Range(11, 99) + Range(100, 194) + Range(200, 999));

    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{3, Range(101, 106)}}));
}

TEST_P(QmpTemplate64Test, TemplateHasSixtyFourEntriesOnEveryPage) {
    ThreePartitions();
    Build(GetParam().id, Geometry::X8SmallPage());
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Template(), Codes(64, {{0, 3}, {5, 3}}));
    Setting("Special BB Mark Valid", 1);
    Setting("Bad Block Marker Offset", 40);
    Setting("Bad Block Mark Masks", 1);
    Build(GetParam().id, Geometry().Page(2048, 64));
    EXPECT_EQ(Template(), Codes(64, {{0, 3}, {40, 3}}));
    Setting("Bad Block Marker Offset", 63);
    auto error = BuildError(GetParam().id);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
}

TEST_P(QmpTemplate64Test, AnyPageSize) {
    ThreePartitions();
    EXPECT_FALSE(BuildError(GetParam().id, Geometry::X8LargePage().Page(1024, 32)));
    EXPECT_FALSE(BuildError(GetParam().id, Geometry::X8LargePage().Page(8192, 256)));
}

TEST_P(QmpTemplate64Test, RefusesLayoutsTheGapWalkCannotTake) {
    Partitions({{0, 99, 90}, {UNUSED, UNUSED, UNUSED}, {200, 299, 90}});
    auto error = BuildError(GetParam().id);
    if (GetParam().id == kTolvekV2) {
        // V2 takes used partitions after an unused one: each keeps its data blocks.
        EXPECT_FALSE(error);
        EXPECT_EQ(ProgramList(), Range(0, 89) + Range(200, 289));
    } else {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, "QMP Partition 3 Start is set while an earlier partition is unused.");
    }
    Partitions({{0, 99, 101}});
    error = BuildError(GetParam().id);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Partition length exceeds partition size.");
    EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
}

TEST_P(QmpTemplate64Test, DestructorNamesTheClassAndReturnsTheHeap) {
    ThreePartitions();
    const size_t before = Host().LiveAllocations();
    Build(GetParam().id);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (Lines{GetParam().dtor_line, "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

// ---------------------------------------------------------------- valid page counts (221)

class TolvekV2Test : public bbtest::PartitionFixture {
protected:
    // Six leading partitions; partition 5 = {100, 119, 3}.
    void SixPartitions() {
        Partitions({{0, 19, 10}, {20, 39, 10}, {40, 59, 10}, {60, 99, 30}, {100, 119, 3}, {120, 1023, 800}});
    }
    bool Programmed(uint32_t block, uint32_t page) { return Page(block, page).data[0] != nullptr; }
};

TEST_F(TolvekV2Test, LastDataBlockKeepsOnlyTheValidPages) {
    SixPartitions();
    Setting("QMP Partition 5 validpagecnt", 150);
    Setting("QMP Partition 6 validpagecnt", 800 * 64);
    Build(kTolvekV2);
    ReportBadBlocks({});
    Host().SetCurrentOp(HOST_OP_PROGRAM);
    for (uint32_t page = 0; page < 64; ++page) {
        EXPECT_TRUE(Programmed(100, page)) << page;
        EXPECT_TRUE(Programmed(101, page)) << page;
        EXPECT_EQ(Programmed(102, page), page <= 22) << page;
    }
    EXPECT_EQ(PageBytes(0, 102, 22), ImagePage(102, 22));
    // Verify leaves the same pages out; reading gets the image.
    Host().SetCurrentOp(HOST_OP_VERIFY);
    EXPECT_FALSE(Programmed(102, 23));
    ImagePageInfo window = Window(102, 1);
    uint8_t* data = nullptr;
    Scheme()->PageDataGetRead(102, 23, data, window);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(data, data + Geo().PageBytes()), ImagePage(102, 23));
    // Partitions 1 to 4 have no count.
    EXPECT_TRUE(Programmed(99, 63));
}

TEST_F(TolvekV2Test, CountsAreReadForTheLeadingPartitionsFromFiveOn) {
    SixPartitions();
    Setting("QMP Partition 5 validpagecnt", 150);
    auto error = BuildError(kTolvekV2);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Missing parameter: QMP Partition 6 validpagecnt");
    Setting("QMP Partition 6 validpagecnt", 64);
    EXPECT_FALSE(BuildError(kTolvekV2));
}

TEST_F(TolvekV2Test, FewerThanFivePartitionsReadNoCount) {
    Partitions({{0, 19, 10}, {20, 39, 10}, {40, 59, 10}, {60, 1023, 900}});
    Build(kTolvekV2);
    ReportBadBlocks({});
    Host().SetCurrentOp(HOST_OP_PROGRAM);
    EXPECT_EQ(PageBytes(2, 959, 63), ImagePage(959, 63));
}

// ---------------------------------------------------------------- blank pages (153)

class SkipMpfMlcTest : public bbtest::PartitionFixture {};

TEST_F(SkipMpfMlcTest, ProgramSkipsAllErasedPagesOnly) {
    Partitions({{0, 9, 8}});
    const Geometry g = Geometry::X8SmallPage().Blocks(16).BadMax(2);
    std::vector<uint8_t> image(size_t{8} * g.BlockBytes(), 0xFF);
    image[size_t{1} * g.PageBytes() + 17] = 0x00;            // block 0 page 1, main area
    image[size_t{2} * g.PageBytes() + 512 + 15] = 0xFE;      // block 0 page 2, last spare byte
    SetImage(image);
    Build(kMlc, g);
    ReportBadBlocks({{1, {1}}});
    Host().SetCurrentOp(HOST_OP_PROGRAM);
    ClearDebug();
    const PageData blank = Page(0, 0);
    EXPECT_EQ(blank.mode, BadBlockMgr::DATA_MODE_COMMON);
    for (uint8_t* p : blank.data) EXPECT_EQ(p, nullptr);
    EXPECT_EQ(DebugLines(), (Lines{"Page Skip on Blk = 0, Page = 0"}));
    EXPECT_EQ(PageBytes(0, 0, 1), ImagePage(0, 1));
    EXPECT_EQ(PageBytes(3, 0, 2), ImagePage(0, 2));

    // Any other operation hands out the erased data.
    Host().SetCurrentOp(HOST_OP_VERIFY);
    EXPECT_EQ(PageBytes(0, 0, 0), std::vector<uint8_t>(g.PageBytes(), 0xFF));
}

}  // namespace
