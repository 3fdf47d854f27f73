// "Skip with Partition style" (66), and the same behaviour of "Skip with
// Partition V21 style" (215) outside its pair range: partitions in pages,
// one sweep over the program list, the 64-entry template.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kPages = 64;

// Partition bounds as the settings give them, in pages.
using PagePart = bbtest::Part;
using bbtest::Part;

class SkipPartitionTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void PagePartitions(const std::vector<PagePart>& parts) {
        Setting("SMP Partition Number", static_cast<uint32_t>(parts.size()));
        bbtest::WritePartitions(Host(), "SMP Partition", 1, parts);
    }
    // Partitions in blocks, written in pages.
    void Partitions(const std::vector<Part>& parts) {
        Setting("SMP Partition Number", static_cast<uint32_t>(parts.size()));
        bbtest::WritePartitions(Host(), "SMP Partition", 1, parts, kPages);
    }
    std::string Refusal(const Geometry& geometry = Geometry()) {
        return bbtest::Refusal(ErrorOf([&] { Build(GetParam(), geometry); }));
    }
};

INSTANTIATE_TEST_SUITE_P(Ids, SkipPartitionTest, ::testing::Values(66u, 215u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Id" + std::to_string(info.param); });

TEST_P(SkipPartitionTest, PagesBecomeBlocksAndOnlyTheDataStaysInTheProgramList) {
    // Blocks 0-99 with 6000 pages (93.75 blocks: 94), blocks 200-299 full.
    PagePartitions({{0, 6399, 6000}, {12800, 19199, 6400}});
    Build(GetParam());
    EXPECT_EQ(ProgramList(), Range(0, 93) + Range(200, 299));
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
    EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
}

TEST_P(SkipPartitionTest, BlocksTheHostLeftOutStayOut) {
    Partitions({{0, 99, 90}});
    Host().BlockEnableSet(BLOCK_PROGRAM, 7, 0);
    Build(GetParam());
    EXPECT_EQ(ProgramList(), Range(0, 6) + Range(8, 89));
}

TEST_P(SkipPartitionTest, EachSocketSkipsTheBadBlocksOfEachPartition) {
    Partitions({{0, 99, 94}, {200, 299, 100}, {300, 1023, 700}});
    Build(GetParam());
    // Partition 1 has no spare block: its one bad block fails DUT 3.
    EXPECT_FALSE(ReportBadBlocks({{0, {5, 6, 310}}, {1, {99, 300, 301}}, {3, {250}}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 1 on DUT1 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x8);
    EXPECT_EQ(TranslationTable(4, 3), "4: 4 4 4 4\n"
                                      "5: 7 5 5 5\n"
                                      "6: 8 6 6 6\n");
    EXPECT_EQ(TranslationTable(93, 1), "93: 95 93 93 93\n");
    EXPECT_EQ(Translation(0, 200, 100), Range(200, 299));
    EXPECT_EQ(TranslationTable(300, 2), "300: 300 302 300 300\n"
                                        "301: 301 303 301 301\n");
    EXPECT_EQ(Translation(0, 309, 2), (Blocks{309, 311}));
    // What DUT 1 programs lies inside the partitions and on good blocks only.
    const Blocks dut1 = ProgrammedBlocks(1);
    EXPECT_EQ(dut1.size(), 94u + 100u + 700u);
    for (uint32_t bad : {99u, 300u, 301u}) EXPECT_EQ(std::count(dut1.begin(), dut1.end(), bad), 0) << bad;
}

TEST_P(SkipPartitionTest, OneBadBlockTooManyFailsThatSocketOnly) {
    Partitions({{0, 99, 94}});
    Build(GetParam());
    EXPECT_FALSE(ReportBadBlocks({{2, Range(10, 16)}, {1, Range(10, 15)}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 0 on DUT2 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x4);
    EXPECT_EQ(Translate(93)[1], 99u);
}

TEST_P(SkipPartitionTest, ReserveFailureThatLeavesNoSocketEndsThePowerUp) {
    Partitions({{0, 99, 94}});
    Build(GetParam());
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{0, Range(10, 16)}}));
}

TEST_P(SkipPartitionTest, NoPartitionSwitchesEveryBlockOff) {
    PagePartitions({});
    Build(GetParam());
    EXPECT_TRUE(ProgramList().empty());
    const auto& asked = Host().SettingsAsked();
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                            [](const std::string& s) { return s.rfind("SMP Partition 1", 0) == 0; }),
              0);
}

TEST_P(SkipPartitionTest, LayoutsThatCannotHoldTheirDataAreRefused) {
    struct Case {
        std::vector<PagePart> parts;
        const char* message;
    };
    std::vector<PagePart> too_many(29, PagePart{0, 63, 64});
    const std::vector<Case> cases = {
        {too_many, "SMP Partition Number above 28 is not supported."},
        // 7 blocks of data in a partition of 6.
        {{{0, 6 * kPages - 1, 7 * kPages}}, "Partition length exceeds partition size."},
        {{{0, 1024 * kPages, 64}}, "Partition End Address exceeds device size."},
        {{{0, 99 * kPages, 64}, {50 * kPages, 120 * kPages, 64}}, "Partition overlap."},
    };
    for (const Case& c : cases) {
        PagePartitions(c.parts);
        const int commits = Host().BlockEnableCommits();
        EXPECT_EQ(Refusal(), c.message);
        EXPECT_EQ(Host().BlockEnableCommits(), commits);
        EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
    }
}

TEST_P(SkipPartitionTest, MissingPartitionSettingIsNamed) {
    Partitions({{0, 99, 90}, {100, 199, 90}});
    Host().RemoveSetting("SMP Partition 2 End");
    EXPECT_EQ(Refusal(), "Missing parameter: SMP Partition 2 End");
}

TEST_P(SkipPartitionTest, TemplateJudgesTheMarkWordsWithTheChosenMask) {
    Partitions({{0, 99, 90}});
    Setting("Special BB Mark Valid", 1);
    Setting("Bad Block Marker Offset", 2);
    Setting("Bad Block Mark Masks", 2);
    Build(GetParam(), Geometry().Page(256, 8));  // x16, 512-byte main area
    ASSERT_TRUE(Scheme()->HasSpecialBBmark());
    const uint16_t* codes = Scheme()->GetSpecialBBmark();
    std::vector<uint16_t> expected(64, SBM_SKIP);
    expected[0] = expected[2] = expected[5] = SBM_AND_00FF;
    expected[63] = SBM_END;
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 64), expected);

    Setting("Bad Block Marker Offset", 63);
    EXPECT_EQ(Refusal(Geometry::X8LargePage()),
              "Invalid setting for \"Bad Block Marker Offset\": 63 lies beyond the special bad block mark template "
              "(64 entries)");
}

TEST_P(SkipPartitionTest, PagesComeFromTheLinearImage) {
    Partitions({{0, 9, 8}});
    Build(GetParam(), Geometry::X8LargePage().Blocks(16).BadMax(2));
    ReportBadBlocks({{0, {2}}});
    EXPECT_EQ(Translate(3)[0], 4u);
    EXPECT_EQ(PageBytes(0, 3, 5), ImagePage(3, 5));
}

class SkipPartitionLifeTest : public bbtest::SchemeFixture {};

TEST_F(SkipPartitionLifeTest, DestructorRunsThroughTheQualcommChain) {
    Setting("SMP Partition Number", 0);
    Build(66);
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_SkipMPF: dtor", "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
