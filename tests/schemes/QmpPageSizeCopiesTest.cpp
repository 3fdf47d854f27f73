// The Qualcomm multi-partition copies for three page sizes: "Vorsk Multiple
// Partition style" (154), "Qualcomm Multiple Partition style" under ID 217
// (template length fixed by the page size) and "Skip with mixed ECC" (259,
// on-chip ECC from partition 2, no template handed out).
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

constexpr uint32_t kVorsk = 154;
constexpr uint32_t kOmap = 217;
constexpr uint32_t kMixedEcc = 259;

using Copy = bbtest::SchemeCopy;

const Copy kCopies[] = {
    {kVorsk, "Vorsk Multiple Partition style", "BBMgr_VorskQVNMPF: dtor"},
    {kOmap, "Qualcomm Multiple Partition style", "BBMgr_Skip_MPF_OMAP: dtor"},
    {kMixedEcc, "Skip with mixed ECC", "BBMgr_Skip_MixedECC: dtor"},
};

class QmpPageSizeCopyTest : public bbtest::PartitionFixture, public ::testing::WithParamInterface<Copy> {
protected:
    void ThreePartitions() { Partitions(bbtest::kThreePartitions); }
};
INSTANTIATE_TEST_SUITE_P(Ids, QmpPageSizeCopyTest, ::testing::ValuesIn(kCopies), bbtest::IdCaseName());

TEST_P(QmpPageSizeCopyTest, GapBlocksLeaveTheProgramListStepByStep) {
    ThreePartitions();
    Build(GetParam().id);
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(100, 194) + Range(200, 999));
    EXPECT_EQ(Host().BlockEnableCommits(), 16);
    EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
    EXPECT_EQ(EventLines("Bad blocking scheme = "), (Lines{std::string("Bad blocking scheme = ") + GetParam().name}));
}

TEST_P(QmpPageSizeCopyTest, EachSocketSkipsTheBadBlocksOfEachPartition) {
    ThreePartitions();
    Build(GetParam().id);
    EXPECT_FALSE(ReportBadBlocks({{0, {5, 6, 150}}, {1, {99, 100, 1000}}, {3, {250, 251, 252}}}));
    EXPECT_EQ(ProgrammedBlocks(0), Range(0, 4) + Range(7, 91) + Range(100, 149) + Range(151, 195) + Range(200, 999));
    EXPECT_EQ(ProgrammedBlocks(1), Range(0, 89) + Range(101, 195) + Range(200, 999));
    EXPECT_EQ(ProgrammedBlocks(2), Range(0, 89) + Range(100, 194) + Range(200, 999));
    EXPECT_EQ(ProgrammedBlocks(3), Range(0, 89) + Range(100, 194) + Range(200, 249) + Range(253, 1002));
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_P(QmpPageSizeCopyTest, APartitionShortOfBlocksFailsThatSocketOnly) {
    ThreePartitions();
    Build(GetParam().id);
    // Partition 2 spares five blocks.
    EXPECT_FALSE(ReportBadBlocks({{1, Range(101, 106)}, {2, Range(101, 105)}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 1 on SKT 3 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 1);
    EXPECT_EQ(ProgrammedBlocks(2), Range(0, 89) + Blocks{100} + Range(106, 199) + Range(200, 999));
    EXPECT_EQ(ProgrammedBlocks(0), Range(0, 89) + Range(100, 194) + Range(200, 999));

    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{0, Range(101, 106)}}));
}

TEST_P(QmpPageSizeCopyTest, OnlyThreeMainAreaSizes) {
    ThreePartitions();
    for (uint32_t main_bytes : {512u, 2048u, 4096u})
        EXPECT_FALSE(BuildError(GetParam().id, Geometry::X8LargePage().Page(main_bytes, 64))) << main_bytes;
    EXPECT_FALSE(BuildError(GetParam().id, Geometry().Page(2048, 64))) << "x16 4096 bytes";
    for (uint32_t main_bytes : {1024u, 8192u}) {
        auto error = BuildError(GetParam().id, Geometry::X8LargePage().Page(main_bytes, 64));
        ASSERT_TRUE(error) << main_bytes;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Page Size is not supported");
    }
}

TEST_P(QmpPageSizeCopyTest, DestructorNamesTheClassAndReturnsTheHeap) {
    ThreePartitions();
    const size_t before = Host().LiveAllocations();
    Build(GetParam().id);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (Lines{GetParam().dtor_line, "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

struct LengthCase {
    Geometry geometry;
    size_t vorsk_entries, omap_entries;
};

class QmpCopyTemplateTest : public bbtest::PartitionFixture {};

// 154 and 259 give one entry per spare byte, 217 a length fixed by the page size.
TEST_F(QmpCopyTemplateTest, LengthsOfTheCopies) {
    const LengthCase cases[] = {
        {Geometry::X8SmallPage(), 16, 16},
        {Geometry::X8SmallPage().Page(512, 32), 32, 16},
        {Geometry::X8LargePage(), 64, 64},
        {Geometry::X8LargePage().Page(2048, 128), 128, 64},
        {Geometry::X8LargePage().Page(4096, 128), 128, 224},
        {Geometry().Page(2048, 64), 128, 224},
    };
    for (const LengthCase& c : cases) {
        Partitions({{0, 99, 90}});
        Build(kVorsk, c.geometry);
        EXPECT_EQ(Template().size(), c.vorsk_entries) << c.geometry.main_words;
        Build(kOmap, c.geometry);
        EXPECT_EQ(Template().size(), c.omap_entries) << c.geometry.main_words;
    }
}

TEST_F(QmpCopyTemplateTest, CopiesSetTheQmpMarkCodes) {
    Partitions({{0, 99, 90}});
    Setting("Special BB Mark Valid", 1);
    Setting("Bad Block Marker Offset", 100);
    Build(kOmap, Geometry::X8LargePage().Page(4096, 128));
    EXPECT_EQ(Template(), Codes(224, {{0, 3}, {100, 3}}));
    // Beyond the 64 entries of a 2048-byte page.
    Setting("Bad Block Marker Offset", 63);
    auto error = BuildError(kOmap, Geometry::X8LargePage());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message,
              "Invalid setting for \"Bad Block Marker Offset\": 63 lies beyond the special bad block mark template (64 entries)");
    Setting("Bad Block Marker Offset", 6);
    Setting("Bad Block Mark Masks", 2);
    Build(kVorsk, Geometry().Page(256, 8));
    EXPECT_EQ(Template(), Codes(16, {{0, 5}, {5, 5}, {6, 5}}));
}

class MixedEccTest : public bbtest::PartitionFixture {};

TEST_F(MixedEccTest, OnChipEccFromTheStartOfPartitionTwo) {
    Partitions({{0, 39, 30}, {40, 1023, 900}});
    Build(kMixedEcc);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(39), 0);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(40), 15);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(1023), 15);

    Partitions({{0, 1023, 900}});
    Build(kMixedEcc);
    for (int block : {0, 500, 1023}) EXPECT_EQ(Scheme()->QueryExpOnChipECCState(block), 0) << block;
}

TEST_F(MixedEccTest, TheTemplateIsNeverHandedOut) {
    Partitions({{0, 39, 30}, {40, 1023, 900}});
    Setting("Special BB Mark Valid", 1);
    Setting("Bad Block Marker Offset", 3);
    Build(kMixedEcc);
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Scheme()->GetSpecialBBmark(), nullptr);
}

TEST_F(MixedEccTest, PagesComeFromTheLinearImage) {
    Partitions({{0, 39, 30}, {40, 1023, 900}});
    Build(kMixedEcc);
    ReportBadBlocks({{0, {41}}});
    const auto page = Page(45, 7);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(PageBytes(0, 45, 7), ImagePage(45, 7));
}

}  // namespace
