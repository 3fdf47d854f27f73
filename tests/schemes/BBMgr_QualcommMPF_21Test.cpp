// "Qualcomm Multiple Partition v2.1" (115) and "QMP v2.1 Enhance" (266): a
// settable number of partitions numbered from 0, an image header of whole
// blocks, one program-list pass, the 64-entry template with "BB Mark position".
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
using bbtest::Part;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t UNUSED = 0xFFFFFFFF;
// One block of the x8 large-page device in words (bytes): 64 x 2112.
constexpr uint32_t kX8BlockWords = 135168;

class Qmp21Test : public bbtest::SchemeFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void Partitions(const std::vector<Part>& parts, uint32_t data_offset = 0) {
        Setting("QMP Max Partitions", static_cast<uint32_t>(parts.size()));
        Setting("QMP Data Offset", data_offset);
        bbtest::WritePartitions(Host(), "QMP Partition", 0, parts);
    }
    BadBlockMgr* BuildX8() { return Build(GetParam(), Geometry::X8LargePage()); }
    std::vector<uint16_t> Template() {
        const uint16_t* codes = Scheme()->GetSpecialBBmark();
        return std::vector<uint16_t>(codes, codes + 64);
    }
    std::string Refusal() { return bbtest::Refusal(ErrorOf([&] { BuildX8(); })); }
};

INSTANTIATE_TEST_SUITE_P(Ids, Qmp21Test, ::testing::Values(115u, 266u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Id" + std::to_string(info.param); });

TEST_P(Qmp21Test, PartitionsSkipTheirOwnBadBlocksOnEachSocket) {
    Partitions({{0, 99, 90}, {UNUSED, UNUSED, UNUSED}, {100, 499, 380}, {500, 1023, 500}});
    BuildX8();
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(100, 479) + Range(500, 999));
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
    EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);

    EXPECT_FALSE(ReportBadBlocks({{0, {5, 7, 100}}, {1, {499, 600}}, {3, {98, 501, 502}}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(Translation(0, 4, 4), (Blocks{4, 6, 8, 9}));
    EXPECT_EQ(Translation(0, 89, 1), (Blocks{91}));
    EXPECT_EQ(TranslationTable(100, 2), "100: 101 100 100 100\n"
                                        "101: 102 101 101 101\n");
    EXPECT_EQ(TranslationTable(500, 3), "500: 500 500 500 500\n"
                                        "501: 501 501 501 503\n"
                                        "502: 502 502 502 504\n");
    EXPECT_EQ(Translation(1, 599, 2), (Blocks{599, 601}));
    EXPECT_EQ(Translation(1, 479, 1), (Blocks{479}));
    // Each DUT's programmed blocks stay inside the partitions.
    const Blocks dut0 = ProgrammedBlocks(0);
    EXPECT_EQ(dut0.size(), 90u + 380u + 500u);
    EXPECT_EQ(std::count(dut0.begin(), dut0.end(), 5u) + std::count(dut0.begin(), dut0.end(), 100u), 0);
}

TEST_P(Qmp21Test, TooManyBadBlocksFailOnlyThatSocketsPartition) {
    Partitions({{0, 99, 90}, {100, 1023, 900}});
    BuildX8();
    EXPECT_FALSE(ReportBadBlocks({{0, Range(1, 11)}, {2, Range(1, 10)}, {1, Range(101, 118)}}));
    EXPECT_EQ(EventLines("Not enough blocks"), (Lines{"Not enough blocks in partition 0 on DUT4 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(SocketFailures()[0].mask, 0x1);
    EXPECT_EQ(SocketFailures()[0].address, 0u);
    EXPECT_EQ(SocketFailures()[0].data, 1);
    // The others go on with their maps.
    EXPECT_EQ(Translation(2, 0, 2), (Blocks{0, 11}));
    EXPECT_EQ(Translation(1, 100, 1), (Blocks{100}));
    EXPECT_EQ(Translation(1, 101, 1), (Blocks{119}));
}

TEST_P(Qmp21Test, ReserveFailureThatLeavesNoSocketEndsThePowerUp) {
    Partitions({{0, 99, 90}});
    BuildX8();
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{3, Range(1, 11)}}));
    EXPECT_EQ(EventLines("Not enough blocks"), (Lines{"Not enough blocks in partition 0 on DUT1 \n"}));
}

TEST_P(Qmp21Test, NoUnmappedEntryIsHandedOutAsABlock) {
    Partitions({{0, 99, 90}, {200, 299, 50}});
    BuildX8();
    ReportBadBlocks({{0, Range(1, 11)}});  // DUT 0 fails partition 0 and takes no part from here on
    EXPECT_EQ(Translate(89), (Blocks{89, 89, 89, 89}));
    // A block outside every partition reads in place.
    EXPECT_EQ(Translate(150), (Blocks{150, 150, 150, 150}));
    // A programmed block without a block on a socket that takes part is refused.
    ActiveDuts(0xF);
    auto error = ErrorOf([&] { Translate(89); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(error->message, "Block 89 has no mapped block on Skt4");
}

TEST_P(Qmp21Test, DataOffsetShiftsTheImageByWholeBlocks) {
    // Two header blocks; partitions {0, 9, 8} and {10, 19, 8}.
    Partitions({{0, 9, 8}, {10, 19, 8}}, 2 * kX8BlockWords);
    BuildX8();
    EXPECT_EQ(ProgramList(), Range(2, 9) + Range(12, 19));
    ReportBadBlocks({{0, {1, 12}}, {2, {0}}});  // DUT 2's block 0 fails it by the base rules
    // Image block Start + 2 + j goes to the (j + 1)-th good block from Start.
    EXPECT_EQ(Translation(0, 2, 8), (Blocks{0, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Translation(0, 12, 8), (Blocks{10, 11, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(Translation(1, 12, 8), Range(10, 17));
}

TEST_P(Qmp21Test, OneHeaderBlockWithFullPartitions) {
    Partitions({{0, 9, 9}, {10, 19, 9}}, kX8BlockWords);
    BuildX8();
    EXPECT_EQ(ProgramList(), Range(1, 9) + Range(11, 19));
    ReportBadBlocks({});
    EXPECT_EQ(Translation(0, 1, 9), Range(0, 8));
    EXPECT_EQ(Translation(0, 11, 9), Range(10, 18));
    // Image block 10 is not programmed; it reads from block 9.
    EXPECT_EQ(Translate(10)[0], 9u);
}

TEST_P(Qmp21Test, DataOffsetMustBeWholeBlocks) {
    Partitions({{0, 99, 90}}, 270000);
    EXPECT_EQ(Refusal(), "This algorithm only supports data beginning at a block offset.");
    Partitions({{0, 99, 90}}, 1024 * kX8BlockWords);
    EXPECT_EQ(Refusal(), "Data offset exceeds device size.");
}

TEST_P(Qmp21Test, NoPartitionsIsRefusedBeforeAnyPartitionSettingIsRead) {
    Partitions({});
    EXPECT_EQ(Refusal(), "Image Error: Number of Partitions set to 0.");
    const auto& asked = Host().SettingsAsked();
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                            [](const std::string& s) { return s.rfind("QMP Partition", 0) == 0; }),
              0);
}

TEST_P(Qmp21Test, PartitionCountIsBoundedByTheTables) {
    std::vector<Part> parts;
    for (uint32_t n = 0; n < 33; ++n) parts.push_back({n * 30, n * 30 + 29, 20});
    Partitions(parts);
    EXPECT_EQ(Refusal(), "Image Error: Number of Partitions above 32 is not supported.");
    parts.pop_back();
    Partitions(parts);
    EXPECT_EQ(Refusal(), "no error");
    EXPECT_EQ(ProgramList().size(), 32u * 20u);
}

struct LayoutCase {
    const char* label;
    std::vector<Part> parts;
    uint32_t header_blocks;
    const char* message;
};

class Qmp21LayoutTest : public Qmp21Test {};

TEST_P(Qmp21LayoutTest, LayoutsThatCannotHoldTheirDataAreRefusedBeforeTheListIsTouched) {
    const std::vector<LayoutCase> cases = {
        {"end beyond the device", {{0, 1024, 10}}, 0, "Partition End Address exceeds device size."},
        {"backwards", {{20, 10, 1}}, 0, "Partition Start address exceeds end address."},
        {"overlap", {{0, 99, 90}, {99, 199, 90}}, 0,
         "Partition overlap: QMP Partition 0 (blocks 0-99) and QMP Partition 1 (blocks 99-199) share blocks."},
        {"data past the device", {{1000, 1023, 23}}, 2, "Partition 0 data with the data offset exceeds device size."},
    };
    for (const LayoutCase& c : cases) {
        Partitions(c.parts, c.header_blocks * kX8BlockWords);
        const int commits = Host().BlockEnableCommits();
        const size_t changes = Host().UncommittedBlockChanges();
        EXPECT_EQ(Refusal(), c.message) << c.label;
        EXPECT_EQ(Host().BlockEnableCommits(), commits) << c.label;
        EXPECT_EQ(Host().UncommittedBlockChanges(), changes) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, Qmp21LayoutTest, ::testing::Values(115u, 266u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Id" + std::to_string(info.param); });

struct TemplateCase {
    const char* label;
    Geometry geometry;
    int position;  // -1: no setting
    std::vector<uint32_t> marked;
    uint16_t code;
};

TEST_P(Qmp21Test, TemplateMarksTheSmallPageByteAndTheChosenPosition) {
    const std::vector<TemplateCase> cases = {
        {"x8 512, no setting", Geometry::X8SmallPage(), -1, {5}, SBM_AND_FF00},
        {"x8 512, position 0", Geometry::X8SmallPage(), 0, {0, 5}, SBM_AND_FF00},
        {"x8 2048, no setting", Geometry::X8LargePage(), -1, {0}, SBM_AND_FF00},
        {"x16, position 11", Geometry(), 11, {0, 5}, SBM_AND_0000},
        {"x16, position 125", Geometry(), 125, {0, 62}, SBM_AND_0000},
    };
    Partitions({{0, 99, 90}});
    for (const TemplateCase& c : cases) {
        if (c.position >= 0)
            Setting("BB Mark position", static_cast<uint32_t>(c.position));
        else
            Host().RemoveSetting("BB Mark position");
        Build(GetParam(), c.geometry);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        std::vector<uint16_t> expected(64, SBM_SKIP);
        for (uint32_t m : c.marked) expected[m] = c.code;
        expected[63] = SBM_END;
        EXPECT_EQ(Template(), expected) << c.label;
    }
}

TEST_P(Qmp21Test, MarkPositionBeyondTheTemplateIsRefused) {
    Partitions({{0, 99, 90}});
    for (auto [geometry, position] : {std::pair{Geometry::X8LargePage(), 63u}, std::pair{Geometry(), 126u}}) {
        Setting("BB Mark position", position);
        auto error = ErrorOf([&] { Build(GetParam(), geometry); });
        ASSERT_TRUE(error) << position;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Invalid setting for \"BB Mark position\": 63 lies beyond the special bad block mark "
                                  "template (64 entries)");
    }
}

TEST_P(Qmp21Test, MissingPartitionSettingIsNamed) {
    Partitions({{0, 99, 90}, {100, 199, 90}});
    Host().RemoveSetting("QMP Partition 1 Length");
    EXPECT_EQ(Refusal(), "Missing parameter: QMP Partition 1 Length");
}

TEST_P(Qmp21Test, DestructorRunsTheQualcommChain) {
    Partitions({{0, 99, 90}});
    BuildX8();
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_QualcommMPF_21: dtor", "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor",
                                   "BadBlockMgr: dtor"}));
}

}  // namespace
