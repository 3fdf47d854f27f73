// The Qualcomm multi-partition copies with preset templates: "Infinion
// Multiple Partitions style" (136, "IMP Partition" settings), "Marvell
// Multiple Partition style" (283, "MMP Partition" settings) and "Marvell
// File System" (105, QMP settings, uncommitted list edits that keep the
// blocks after partition 16's data).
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

constexpr uint32_t kInfinion = 136;
constexpr uint32_t kMarvellMpf = 283;
constexpr uint32_t kMarvellFs = 105;

// One row per scheme ID. The strings are compared whole with what the scheme prints, so their
// spacing and the trailing newline in reserve_line count.
struct Copy {
    uint32_t id;
    const char* family;
    const char* name;
    const char* reserve_line;  // partition 1 on socket 3
    const char* dtor_line;
};

const Copy kCopies[] = {
    {kInfinion, "IMP Partition", "Infinion Multiple Partitions style", "Not enough blocks in partition 1 on DUT3 \n",
     "BBMgr_InfinionMPF: dtor"},
    {kMarvellMpf, "MMP Partition", "Marvell Multiple Partition style", "Not enough blocks in partition 1 on SKT 3 \n",
     "MarvellMPF: dtor"},
    {kMarvellFs, "QMP Partition", "Marvell File System", "Not enough blocks in partition 1 on DUT3 \n",
     "BBMgr_Marvell: dtor"},
};

// Runs each TEST_P below once per row of kCopies. Layout writes the settings under the row's own
// family prefix, so a scheme reading another family would not find them.
class PresetTemplateTest : public bbtest::PartitionFixture, public ::testing::WithParamInterface<Copy> {
protected:
    void Layout(const std::vector<Part>& parts) { Partitions(parts, GetParam().family); }
    void ThreePartitions() { Layout(bbtest::kThreePartitions); }
};
// IdCaseName builds the case name from the ID alone, and gtest needs unique names, so two rows of
// kCopies must not share an ID.
INSTANTIATE_TEST_SUITE_P(Ids, PresetTemplateTest, ::testing::ValuesIn(kCopies), bbtest::IdCaseName());

TEST_P(PresetTemplateTest, EachSocketMappedPerPartitionOfItsOwnSettings) {
    ThreePartitions();
    Build(GetParam().id);
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(100, 194) + Range(200, 999));
    EXPECT_EQ(EventLines("Bad blocking scheme = "), (Lines{std::string("Bad blocking scheme = ") + GetParam().name}));
    // A bad block inside the data shifts only its own partition, on its own socket: block 3 makes
    // partition 1 run on to 90, while partition 2 still starts at 100. Block 99 on socket 3 lies
    // behind the 90 data blocks, so nothing moves there.
    EXPECT_FALSE(ReportBadBlocks({{0, {3, 400}}, {1, {150, 151}}, {3, {99}}}));
    EXPECT_EQ(ProgrammedBlocks(0), Range(0, 2) + Range(4, 90) + Range(100, 194) + Range(200, 399) + Range(401, 1000));
    EXPECT_EQ(ProgrammedBlocks(1), Range(0, 89) + Range(100, 149) + Range(152, 196) + Range(200, 999));
    EXPECT_EQ(ProgrammedBlocks(3), Range(0, 89) + Range(100, 194) + Range(200, 999));
}

TEST_P(PresetTemplateTest, APartitionShortOfBlocksFailsThatSocketOnly) {
    ThreePartitions();
    Build(GetParam().id);
    // Partition 100-199 needs 95 of its 100 blocks. Six bad ones leave 94 and fail socket 1; five
    // leave exactly 95 and pass on socket 2.
    EXPECT_FALSE(ReportBadBlocks({{1, Range(101, 106)}, {2, Range(101, 105)}}));
    // The text counts partitions from 0 and prints socket index 1 as 3, while the failure mask
    // below uses the index itself.
    EXPECT_EQ(EventLines("Not enough"), (Lines{GetParam().reserve_line}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 1);
    // With this answer the same shortage makes ReportBadBlocks return an error instead of failing
    // just the socket.
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{0, Range(101, 106)}}));
}

TEST_P(PresetTemplateTest, TheSpecialMarkSettingsAreNotRead) {
    ThreePartitions();
    Setting("Special BB Mark Valid", 1);
    Setting("Bad Block Marker Offset", 3);
    Setting("Bad Block Mark Masks", 2);
    Build(GetParam().id, Geometry::X8LargePage());
    const auto codes = Template();
    // Guards the reads of entries 0 and 3. Entry 3 is the offset set above and is 0 in each
    // preset, so a mark there would show that the setting was used.
    ASSERT_GT(codes.size(), 4u);
    EXPECT_EQ(codes[0], 3u);
    EXPECT_EQ(codes[3], 0u);
}

TEST_P(PresetTemplateTest, EveryPartitionSettingOfTheFamilyIsRequired) {
    ThreePartitions();
    // Must follow ThreePartitions, which writes the settings of all 16 partitions and would put
    // this one back.
    Host().RemoveSetting(std::string(GetParam().family) + " 3 End");
    auto error = BuildError(GetParam().id);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, std::string("Missing parameter: ") + GetParam().family + " 3 End");
}

TEST_P(PresetTemplateTest, DestructorNamesTheClassAndReturnsTheHeap) {
    ThreePartitions();
    const size_t before = Host().LiveAllocations();
    Build(GetParam().id);
    // Drops the lines printed during Build, so that only the destructor chain is left, from the
    // most derived class to the base.
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (Lines{GetParam().dtor_line, "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

struct TemplateCase {
    const char* name;
    uint32_t id;
    Geometry geometry;
    // Expected HasSpecialBBmark result. It is false only for 136 on small pages, though the
    // template handed out is the same as on large ones.
    bool judged;
    std::vector<uint16_t> expected;
};

class PresetTemplateCodesTest : public bbtest::PartitionFixture {};

TEST_F(PresetTemplateCodesTest, FixedPositionsPerScheme) {
    // For 283, entry 90 on x8 becomes entry 45 on x16, as one entry then spans two bytes; 105
    // keeps entries 0 and 5 on both widths.
    const TemplateCase cases[] = {
        {"136 x8 large page", kInfinion, Geometry::X8LargePage(), true, Codes(55, {{0, 3}, {52, 3}, {53, 3}})},
        {"136 x16", kInfinion, Geometry(), true, Codes(29, {{0, 1}, {26, 1}, {27, 1}})},
        {"136 x8 small page", kInfinion, Geometry::X8SmallPage(), false, Codes(55, {{0, 3}, {52, 3}, {53, 3}})},
        {"283 x8", kMarvellMpf, Geometry::X8LargePage(), true, Codes(225, {{0, 3}, {90, 3}})},
        {"283 x16", kMarvellMpf, Geometry(), true, Codes(113, {{0, 1}, {45, 1}})},
        {"105 x8", kMarvellFs, Geometry::X8SmallPage(), true, Codes(7, {{0, 3}, {5, 3}})},
        {"105 x16", kMarvellFs, Geometry(), true, Codes(7, {{0, 1}, {5, 1}})},
    };
    const std::string families[] = {"IMP Partition", "MMP Partition", "QMP Partition"};
    for (const TemplateCase& c : cases) {
        // Each ID reads its own family, so all three are written before any Build.
        for (const auto& family : families) Partitions({{0, 99, 90}}, family);
        Build(c.id, c.geometry);
        EXPECT_EQ(Scheme()->HasSpecialBBmark(), c.judged) << c.name;
        EXPECT_EQ(Template(), c.expected) << c.name;
    }
    auto error = BuildError(kMarvellMpf, Geometry().Bus(32).Page(512, 16));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "device data width specified niether 16 nor 8!?");
}

class MarvellFsTest : public bbtest::PartitionFixture {
protected:
    // Sixteen partitions of 60 blocks from block 0, 50 of data each.
    void SixteenPartitions(uint32_t used) {
        std::vector<Part> parts;
        // With n = 15 this gives 900-959 with data up to 949, which leaves 960-1023 outside every
        // partition.
        for (uint32_t n = 0; n < used; ++n) parts.push_back({60 * n, 60 * n + 59, 50});
        Partitions(parts);
    }
};

TEST_F(MarvellFsTest, BlocksAfterPartitionSixteensDataStayOnWithoutCommit) {
    SixteenPartitions(16);
    Build(kMarvellFs);
    Blocks expected;
    for (uint32_t n = 0; n < 15; ++n) expected = expected + Range(60 * n, 60 * n + 49);
    // From 900 on everything stays enabled: the last partition's data, its spares 950-959 and the
    // blocks behind it.
    EXPECT_EQ(ProgramList(), expected + Range(900, 1023));
    EXPECT_EQ(Host().BlockEnableCommits(), 0);
    // Shows that the list was edited even though no commit took place.
    EXPECT_GT(Host().UncommittedBlockChanges(), 0u);
}

TEST_F(MarvellFsTest, BlocksAfterTheLastUsedPartitionsDataGoOff) {
    SixteenPartitions(3);
    Build(kMarvellFs);
    // With three partitions used, the list ends at 169, the last data block of the third, and
    // 170-1023 are off.
    EXPECT_EQ(ProgramList(), Range(0, 49) + Range(60, 109) + Range(120, 169));
    EXPECT_EQ(Host().BlockEnableCommits(), 0);
}

}  // namespace
