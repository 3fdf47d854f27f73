// Zoned skip schemes: "1000 Logical Block Skip" (21) and its version 2.0 (54),
// 1000 logical blocks per zone of 1024 physical blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Span;

constexpr uint32_t kVersion1 = 21;
constexpr uint32_t kVersion2 = 54;

class ZonedSkipTest : public bbtest::SchemeFixture {};

struct MappingCase {
    uint32_t id;
    uint32_t blocks;
    uint32_t programmed;
    std::vector<std::pair<uint32_t, uint32_t>> logical_to_physical;
};

TEST_F(ZonedSkipTest, ZonesOfAThousandLogicalBlocks) {
    const MappingCase cases[] = {
        {kVersion1, 1024, 1001, {{0, 0}, {999, 999}, {1000, 1000}}},
        {kVersion1, 2048, 2001, {{1000, 1000}, {1001, 1024}, {2000, 2023}}},
        {kVersion1, 2148, 2101, {{2001, 2048}, {2100, 2147}}},  // a partial last zone
        {kVersion2, 1024, 1000, {{999, 999}}},
        {kVersion2, 2048, 2000, {{999, 999}, {1000, 1024}, {1999, 2023}}},
    };
    for (const MappingCase& c : cases) {
        Build(c.id, Geometry().Blocks(c.blocks).ImageBlocks(4096));
        ReportBadBlocks({});
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), c.programmed) << c.id << " " << c.blocks;
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), c.programmed);
        for (const auto& [logical, physical] : c.logical_to_physical)
            EXPECT_EQ(Translate(logical), Blocks(4, physical)) << c.id << " logical " << logical;
    }
}

TEST_F(ZonedSkipTest, BadBlocksShiftOnlyTheirOwnZone) {
    Build(kVersion1, Geometry().Blocks(2048));
    EXPECT_FALSE(ReportBadBlocks({{1, {3, 1030}}}));
    EXPECT_EQ(Translation(1, 2, 2), (Blocks{2, 4}));
    EXPECT_EQ(Translation(1, 1001, 1), (Blocks{1024}));
    EXPECT_EQ(Translation(1, 1006, 2), (Blocks{1029, 1031}));
    EXPECT_EQ(Translation(0, 1007, 1), (Blocks{1030}));

    Build(kVersion2, Geometry().Blocks(2048));
    ReportBadBlocks({{1, {3, 1030}}});
    EXPECT_EQ(Translation(1, 999, 3), (Blocks{1000, 1024, 1025}));
    EXPECT_EQ(Translation(1, 1006, 1), (Blocks{1031}));
}

TEST_F(ZonedSkipTest, Version1AllowsTwentyTwoBadBlocksPerZone) {
    Build(kVersion1, Geometry().Blocks(2048).BadMax(30));
    EXPECT_FALSE(ReportBadBlocks({{0, Span(1100, 23)}, {1, Span(1100, 22)}, {2, Span(10, 22)}}));
    EXPECT_EQ(EventLines("Too many"), (std::vector<std::string>{"Too many bad blocks in DUT1 (Zone 1: 23 blks)"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x01);
    EXPECT_EQ(SocketFailures()[0].address, 0u);
    EXPECT_EQ(SocketFailures()[0].data, 1);
    EXPECT_EQ(Translation(1, 2000, 1), (Blocks{2045}));
}

// The limit holds for every whole zone, also for zones the image does not reach.
struct ZoneLimitCase {
    uint32_t image_blocks;
    uint32_t first_bad;  // 23 bad blocks from here on DUT 1, 22 on DUT 2
};
class ZoneLimitTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<ZoneLimitCase> {};

TEST_P(ZoneLimitTest, Version1LimitsEveryWholeZoneWhateverTheImage) {
    const ZoneLimitCase c = GetParam();
    Build(kVersion1, Geometry().Blocks(4096).BadMax(80).ImageBlocks(c.image_blocks));
    EXPECT_FALSE(ReportBadBlocks({{1, Span(c.first_bad, 23)}, {2, Span(c.first_bad, 22)}}));
    EXPECT_EQ(EventLines("Too many"), (std::vector<std::string>{"Too many bad blocks in DUT2 (Zone " +
                                                                std::to_string(c.first_bad / 1024) + ": 23 blks)"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x02);
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneLimitTest,
                         ::testing::Values(ZoneLimitCase{4096, 2100}, ZoneLimitCase{40, 100}, ZoneLimitCase{40, 2100},
                                           ZoneLimitCase{40, 3100}, ZoneLimitCase{1001, 1100}));

TEST_F(ZonedSkipTest, AZoneThatCannotHoldItsBlocksFailsItsSocketOnly) {
    // Version 2.0 has no zone limit, but 25 bad blocks would push zone 0's last
    // block onto zone 1's first.
    Build(kVersion2, Geometry().Blocks(2048).BadMax(30));
    EXPECT_FALSE(ReportBadBlocks({{2, Span(100, 25)}, {3, Span(100, 24)}}));
    EXPECT_EQ(EventLines("Too many"), (std::vector<std::string>{"Too many bad blocks in DUT3 (Zone 0: 25 blks)"}));
    EXPECT_EQ(Translation(3, 999, 1), (Blocks{1023}));

    // The partial last zone has no spare block: one bad block there fails the socket,
    // and its translation past the device no longer ends the operation.
    Build(kVersion1, Geometry().Blocks(1124));
    EXPECT_FALSE(ReportBadBlocks({{1, {1100}}}));
    EXPECT_EQ(EventLines("Too many").back(), "Too many bad blocks in DUT2 (Zone 1: 1 blks)");
    EXPECT_EQ(Translate(1100), (Blocks{1123, 1124, 1123, 1123}));
}

TEST_F(ZonedSkipTest, AtLeastOneWholeZone) {
    for (uint32_t id : {kVersion1, kVersion2}) {
        auto error = ErrorOf([&] { Build(id, Geometry().Blocks(1023)); });
        ASSERT_TRUE(error) << id;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Device does not contain the correct number of blocks for this method");
    }
}

TEST_F(ZonedSkipTest, Version1MovesTheMarkerOnLargePages) {
    Setting("Bad Block Marker Offset", 1);
    EXPECT_EQ(Build(kVersion1, Geometry().Page(2048, 64))->GetBadBlockMarkOffset(), 53u);
    EXPECT_EQ(Build(kVersion2, Geometry().Page(2048, 64))->GetBadBlockMarkOffset(), 0u);
    auto error = ErrorOf([&] { Construct(kVersion1); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Invalid setting for \"BB Marker Offset\"");
    Setting("Bad Block Marker Offset", 2);
    EXPECT_EQ(Build(kVersion1, Geometry().Page(2048, 64))->GetBadBlockMarkOffset(), 0u);
}

TEST_F(ZonedSkipTest, BaseRulesStillApply) {
    Build(kVersion1);
    ReportBadBlocks({{3, {0}}});
    EXPECT_EQ(EventLines("Block 0"), (std::vector<std::string>{"Block 0 is bad on Skt1"}));
}

TEST_F(ZonedSkipTest, Destructors) {
    for (uint32_t id : {kVersion1, kVersion2}) {
        Build(id);
        ClearDebug();
        Destroy();
        EXPECT_EQ(DebugLines(), (std::vector<std::string>{id == kVersion1 ? "BBMgr_1000_Logical_Block_Skip: dtor"
                                                                           : "BBMgr_2_1000_LogBlock_Skip: dtor",
                                                          "BadBlockMgr: dtor"}));
    }
}

}  // namespace
