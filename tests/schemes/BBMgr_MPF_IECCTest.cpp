// "MPF IECC" (257): checked partition settings, only data blocks programmed,
// identity outside the partitions, on-chip ECC from a start block, the
// table mark style and the partition tables in the event log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Part;
using bbtest::Range;
using bbtest::UNUSED;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kIecc = 257;

class MpfIeccTest : public bbtest::PartitionFixture {
protected:
    // {0, 99, 90} and {200, 499, 250} on 1024 blocks.
    void TwoPartitions() { Partitions({{0, 99, 90}, {200, 499, 250}}); }
};

TEST_F(MpfIeccTest, OnlyTheDataBlocksAreProgrammedWithOneCommit) {
    TwoPartitions();
    Build(kIecc);
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(200, 449));
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
    EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1024u);
}

TEST_F(MpfIeccTest, EachSocketSkipsItsBadBlocksInsideItsPartitions) {
    TwoPartitions();
    Build(kIecc);
    EXPECT_FALSE(ReportBadBlocks({{0, {5, 6}}, {1, {150, 1023}}, {2, {99, 210, 300}}}));
    EXPECT_EQ(TranslationTable(4, 3), "4: 4 4 4 4\n"
                                      "5: 7 5 5 5\n"
                                      "6: 8 6 6 6\n");
    // Blocks outside the partitions, bad or not, translate to themselves.
    EXPECT_EQ(Translate(150), (Blocks{150, 150, 150, 150}));
    EXPECT_EQ(Translate(1023), (Blocks{1023, 1023, 1023, 1023}));
    EXPECT_EQ(ProgrammedBlocks(0), Range(0, 4) + Range(7, 91) + Range(200, 449));
    EXPECT_EQ(ProgrammedBlocks(1), Range(0, 89) + Range(200, 449));
    EXPECT_EQ(ProgrammedBlocks(2), Range(0, 89) + Range(200, 209) + Range(211, 299) + Range(301, 451));
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_F(MpfIeccTest, TranslationPastTheDeviceIsError552) {
    TwoPartitions();
    Build(kIecc);
    ReportBadBlocks({});
    EXPECT_EQ(Translate(1023), (Blocks{1023, 1023, 1023, 1023}));
    for (uint32_t logical : {1024u, UNUSED}) {
        auto error = ErrorOf([&] { Translate(logical); });
        ASSERT_TRUE(error) << logical;
        EXPECT_EQ(error->code, ERR_ALG_USAGE);
        EXPECT_EQ(error->message, "Wrong Block # Passed In");
    }
}

TEST_F(MpfIeccTest, APartitionShortOfBlocksFailsThatSocketOnly) {
    TwoPartitions();
    Build(kIecc, Geometry().BadMax(60));
    // Partition 1 spares ten blocks, partition 2 fifty.
    EXPECT_FALSE(ReportBadBlocks({{0, Range(1, 10)}, {3, Range(1, 11)}, {1, Range(250, 270) + Range(300, 330)}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 1 on DUT3 \n",
                                               "Not enough blocks in partition 0 on DUT1 \n"}));
    ASSERT_EQ(SocketFailures().size(), 2u);
    EXPECT_EQ(SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 1);
    EXPECT_EQ(SocketFailures()[0].address, 0u);
    EXPECT_EQ(SocketFailures()[0].data, 1u);
    EXPECT_EQ(SocketFailures()[1].mask, 1u << 3);
    EXPECT_EQ(ProgrammedBlocks(0), Blocks{0} + Range(11, 99) + Range(200, 449));
    EXPECT_EQ(ProgrammedBlocks(2), Range(0, 89) + Range(200, 449));
}

TEST_F(MpfIeccTest, NoSocketLeftEndsThePowerUp) {
    TwoPartitions();
    Build(kIecc);
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{2, Range(1, 11)}}));
    EXPECT_EQ(SocketFailures().size(), 1u);
}

TEST_F(MpfIeccTest, AnUnmappedDataBlockOnAnActiveSocketIsRefused) {
    Partitions({{0, 9, 10}});
    Build(kIecc, Geometry().Blocks(64).BadMax(4));
    ReportBadBlocks({{1, {4}}});
    // The host keeps the failed socket in the job: its last data block has no home.
    ActiveDuts(0xF);
    EXPECT_EQ(Translate(8), (Blocks{8, 9, 8, 8}));
    auto error = ErrorOf([&] { Translate(9); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(error->message, "Block 9 has no mapped block on Skt3");
    // Without the socket in the job the block is not asked for on it.
    ActiveDuts(0xD);
    EXPECT_EQ(Translate(9), (Blocks{9, 9, 9, 9}));
}

TEST_F(MpfIeccTest, PartitionTablesAndMappedBadBlocksGoToTheEventLog) {
    TwoPartitions();
    Build(kIecc);
    ActiveDuts(0x5);  // sockets 4 and 2
    ReportBadBlocks({{0, {5, 300}}, {2, {1023}}});
    EXPECT_EQ(EventLines("Skt P"), (Lines{"Skt P StartB EndB Size BB", "Skt P StartB EndB Size BB"}));
    EXPECT_EQ(EventLines("  "), (Lines{"  2 0    0   99   90    0", "  2 1  200  499  250    0",
                                       "  4 0    0   99   90    1", "  4 1  200  499  250    1"}));
    EXPECT_EQ(EventLines("SKT:"), (Lines{"SKT:2, Blocks mapped 1023 --> 1023", "SKT:4, Blocks mapped 5 --> 6",
                                         "SKT:4, Blocks mapped 300 --> 301"}));
}

TEST_F(MpfIeccTest, BadBlocksAtAPartitionsEndAreLoggedWhereTheSkipWalkGoes) {
    TwoPartitions();
    Build(kIecc);
    ActiveDuts(0x1);
    // Logical 98 and 99 find no good block up to End 99 (they carry no data); the log names the
    // blocks the walk from Start reaches past End, not an unmapped entry.
    ReportBadBlocks({{0, {5, 99, 499}}});
    EXPECT_EQ(EventLines("SKT:"), (Lines{"SKT:4, Blocks mapped 5 --> 6", "SKT:4, Blocks mapped 99 --> 101",
                                         "SKT:4, Blocks mapped 499 --> 500"}));
}

TEST_F(MpfIeccTest, BuildLineShowsTheEccStartAndDebugLevel) {
    TwoPartitions();
    Setting("Internal ECC Starting Block #", 100);
    Setting("Debug Messages in Eventlog", 3);
    Build(kIecc);
    const auto lines = EventLines("BBMgr_MPF_IECC was built on ");
    ASSERT_EQ(lines.size(), 1u);
    const std::string tail = "  Int. ECC Block# :100 dbg:3";
    ASSERT_GT(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
}

TEST_F(MpfIeccTest, OnChipEccFromTheStartBlockOn) {
    TwoPartitions();
    Build(kIecc);
    for (int block : {0, 99, 1023}) EXPECT_EQ(Scheme()->QueryExpOnChipECCState(block), 15) << block;
    Setting("Internal ECC Starting Block #", 100);
    Build(kIecc);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(99), 0);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(100), 15);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(1023), 15);
}

TEST_F(MpfIeccTest, NamesFourTablePagesInTheTopBlocks) {
    TwoPartitions();
    Build(kIecc);
    EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_TABLE);
    for (int index = 0; index < 4; ++index) {
        int block = -1, page = -1;
        EXPECT_EQ(Scheme()->BB_TableQueryPage(index, block, page), 1);
        EXPECT_EQ(block, 1020 + index);
        EXPECT_EQ(page, 0);
    }
    int block = -1, page = -1;
    EXPECT_EQ(Scheme()->BB_TableQueryPage(4, block, page), 0);
    EXPECT_EQ(Scheme()->BB_TableGetNumPages(), 0);
    EXPECT_FALSE(Scheme()->BB_GetBadBlockInfo(nullptr));
}

// The table yields nothing: with "bad block detection" 1 the default marks
// are read instead of failing every socket.
TEST_F(MpfIeccTest, DetectionOneReadsTheDefaultMarks) {
    TwoPartitions();
    Build(kIecc);
    for (uint32_t detection : {0u, 2u, 3u}) {
        Setting("bad block detection", detection);
        EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_TABLE) << detection;
    }
    Setting("bad block detection", 1);
    EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_DEFAULT);
}

struct LayoutCase {
    const char* name;
    std::vector<Part> parts;
    const char* message;
};

TEST_F(MpfIeccTest, InconsistentPartitionsAreRefused) {
    const LayoutCase cases[] = {
        {"end at the device end", {{0, 1024, 90}}, "Partition End Address exceeds device size."},
        {"used with an end of all ones", {{0, UNUSED, 90}}, "Partition End Address exceeds device size."},
        {"backwards", {{0, 99, 90}, {300, 200, 50}}, "Partition Start address exceeds end address."},
        {"more data than blocks", {{0, 99, 101}}, "Partition length exceeds partition size."},
        {"overlap", {{0, 99, 90}, {99, 199, 50}}, "Partition overlap."},
        {"used after an unused one", {{UNUSED, UNUSED, UNUSED}, {100, 199, 50}}, "Partition overlap."},
    };
    for (const LayoutCase& c : cases) {
        Partitions(c.parts);
        auto error = BuildError(kIecc);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE) << c.name;
        EXPECT_EQ(error->message, c.message) << c.name;
        EXPECT_EQ(Host().BlockEnableCommits(), 0) << c.name;
    }
    Partitions({});
    Host().RemoveSetting("QMP Partition 9 End");
    auto error = BuildError(kIecc);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Missing parameter: QMP Partition 9 End");
}

TEST_F(MpfIeccTest, NoPartitionLeavesEveryBlockOffAndInPlace) {
    Partitions({});
    Build(kIecc);
    EXPECT_TRUE(ProgramList().empty());
    ReportBadBlocks({{0, {7}}});
    EXPECT_EQ(Translate(7), (Blocks{7, 7, 7, 7}));
}

struct TemplateCase {
    const char* name;
    Geometry geometry;
    uint32_t valid, offset, masks;
    std::vector<uint16_t> expected;
};

TEST_F(MpfIeccTest, SixtyFourEntryTemplate) {
    using F = bbtest::PartitionFixture;
    const TemplateCase cases[] = {
        {"x8 large page", Geometry::X8LargePage(), 0, 0, 0, F::Codes(64, {{0, 3}})},
        {"x8 small page judges byte 5 only", Geometry::X8SmallPage(), 0, 0, 0, F::Codes(64, {{5, 3}})},
        {"x8 small page with offset 40", Geometry::X8SmallPage(), 1, 40, 0, F::Codes(64, {{5, 3}, {40, 3}})},
        {"x16 large page, masks 1", Geometry::X16LargePage(), 1, 9, 1, F::Codes(64, {{0, 3}, {9, 3}})},
        {"x16 small page, masks 2", Geometry().Page(256, 8), 1, 2, 2, F::Codes(64, {{0, 5}, {2, 5}, {5, 5}})},
    };
    for (const TemplateCase& c : cases) {
        Partitions({{0, 99, 90}});
        Setting("Special BB Mark Valid", c.valid);
        Setting("Bad Block Marker Offset", c.offset);
        Setting("Bad Block Mark Masks", c.masks);
        Build(kIecc, c.geometry);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark()) << c.name;
        EXPECT_EQ(Template(), c.expected) << c.name;
    }
}

TEST_F(MpfIeccTest, MarkerOffsetMustLieBeforeTheEndCode) {
    Partitions({{0, 99, 90}});
    Setting("Special BB Mark Valid", 1);
    Setting("Bad Block Marker Offset", 62);
    Build(kIecc);
    EXPECT_EQ(Template()[62], 1u);
    Setting("Bad Block Marker Offset", 63);
    auto error = BuildError(kIecc);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message,
              "Invalid setting for \"Bad Block Marker Offset\": 63 lies beyond the special bad block mark template (64 entries)");
    error = BuildError(kIecc, Geometry().Bus(32).Page(512, 16));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "device data width specified nither 16 nor 8!?");
}

TEST_F(MpfIeccTest, DestructorReturnsMapsAndTemplateWithoutALineOfItsOwn) {
    TwoPartitions();
    const size_t before = Host().LiveAllocations();
    Build(kIecc);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
