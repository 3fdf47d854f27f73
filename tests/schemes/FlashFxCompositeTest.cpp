// The FlashFX composites (236, 279) in jobs on the simulated programmer: the
// front part's blocks and tables, the FlashFX Pro 4.1 area behind them with
// its BMP blocks shifted by the front size, bad blocks handed to the parts
// that own them, and the parts built in and removed from the aligned pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FlashFxPages.h"
#include "support/HostErrors.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;
using test::Settings;
using flashfxtest::BmpPage;
using flashfxtest::Entries;
using flashfxtest::Spare;

constexpr uint32_t kMix = 236;
constexpr uint32_t kQmpFx = 279;
constexpr uint32_t kMain = 2048;
constexpr uint32_t kBmp = flashfx::kBmp;
const Bytes kHead = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

// The BMP page as a composite hands it out: the FlashFX part's, spare bytes 0-7 replaced.
Bytes CompositeBmpPage(uint32_t dev_blocks, uint32_t reserve, const Entries& entries, int copy) {
    Bytes page = BmpPage(dev_blocks, reserve, entries, copy, Spare::kV41);
    std::copy(kHead.begin(), kHead.end(), page.begin() + kMain);
    return page;
}

class MixJobTest : public test::SchemeJobTest {};

// Defaults on 1024 blocks: F = 6, 5 blocks kept at the end; the FlashFX part
// sees 1013 blocks with a reserve of 23, its BMP blocks are composite logical
// 996 and 997 on physical 1017 and 1018.
TEST_F(MixJobTest, MonahansFrontAndFlashFxAreaOnOneDevice) {
    BadBlocks(2, {3});
    BadBlocks(1, {500});
    Begin(kMix, {{"MON: Number of Reserved blocks", 5}, {"Spare area", 0}});
    SetImage(RandomImage(12));
    ASSERT_EQ(Road({{0, 12}, {500, 1}, {996, 2}}), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    ExpectReadIsFlash(0, {{0, 12}});

    // The Monahans part: its table in block 0 with both sockets' bad blocks, block 3 on its pool.
    const Bytes table2 = Flash(2, 0, 63);
    EXPECT_EQ(bbtest::Slice(table2, 0, 8), (Bytes{0x52, 0x4E, 0x00, 0x01, 0x00, 0x03, 0x03, 0xFF}));
    EXPECT_EQ(bbtest::Slice(Flash(1, 0, 63), 0, 8), (Bytes{0x52, 0x4E, 0x00, 0x01, 0x01, 0xF4, 0x03, 0xFF}));
    EXPECT_EQ(Flash(2, 1023, 0), ImagePage(3, 0));
    EXPECT_EQ(Flash(2, 4, 0), ImagePage(4, 0));
    // The FlashFX part: block 500 (its 494) on its first free reserve block, 1010 + 6.
    EXPECT_EQ(Flash(1, 1016, 0), ImagePage(500, 0));
    EXPECT_EQ(Flash(0, 500, 0), ImagePage(500, 0));
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        Entries entries = {{0, kBmp}, {1, kBmp}};
        if (dut == 1) entries.push_back({2, flashfx::kReplaces + 494});
        for (int copy = 0; copy < 2; ++copy)
            EXPECT_EQ(Flash(dut, 1017 + copy, 0), CompositeBmpPage(1013, 23, entries, copy));
        EXPECT_TRUE(Erased(dut, 996, 0));
    }
    // Front blocks without on-chip ECC, the FlashFX area with it.
    EXPECT_EQ(Scheme().QueryExpOnChipECCState(5), 0);
    EXPECT_EQ(Scheme().QueryExpOnChipECCState(6), 15);
}

class QmpFxJobTest : public test::SchemeJobTest {};

TEST_F(QmpFxJobTest, PartitionsBelowTheLastStartAndFlashFxFromThere) {
    BadBlocks(0, {7});
    BadBlocks(3, {300});
    Begin(kQmpFx);
    Host().SetSetting("QMP Max Partitions", 3);
    Host().SetSetting("QMP Data Offset", 0);
    bbtest::WritePartitions(Host(), "QMP Partition", 0, {{0, 49, 40}, {50, 99, 40}, {100, 1023, 900}});
    SetImage(RandomImage(12));
    // The FlashFX part: 924 blocks, a reserve of 21, Q = 905: BMP blocks at composite 1003 and 1004.
    ASSERT_EQ(Road({{0, 12}, {300, 1}, {1003, 2}}), "");
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "m_FXstartBlock= #100 \n"), log.end());
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(Flash(0, 8, 0), ImagePage(7, 0));  // skipped inside the first partition
    EXPECT_EQ(Flash(1, 7, 0), ImagePage(7, 0));
    EXPECT_EQ(Flash(3, 1021, 0), ImagePage(300, 0));  // the FlashFX part's 921
    for (int copy = 0; copy < 2; ++copy) {
        EXPECT_EQ(Flash(0, 1022 + copy, 0), CompositeBmpPage(924, 21, {{0, kBmp}, {1, kBmp}}, copy));
        EXPECT_EQ(Flash(3, 1022 + copy, 0),
                  CompositeBmpPage(924, 21, {{0, kBmp}, {1, kBmp}, {2, flashfx::kReplaces + 200}}, copy));
    }
}

// The FlashFX part from block 600: 424 blocks, a reserve of 9, its BMP blocks
// are its 415 and 416, composite 1015 and 1016 on the part's last two blocks
// (physical 1022 and 1023). Composite blocks 415 and 416
// belong to the front layout, which leaves them unused: they must stay so.
struct FrontLayoutCase {
    const char* name;
    std::vector<bbtest::Part> parts;
};

class QmpFxLayoutTest : public QmpFxJobTest, public ::testing::WithParamInterface<FrontLayoutCase> {};

TEST_P(QmpFxLayoutTest, TheFlashFxPartSwitchesOnlyItsOwnBlocks) {
    Settings settings = {{"QMP Max Partitions", 3}, {"QMP Data Offset", 0}};
    for (uint32_t n = 0; n < GetParam().parts.size(); ++n) {
        const std::string name = "QMP Partition " + std::to_string(n);
        settings[name + " Start"] = GetParam().parts[n].start;
        settings[name + " End"] = GetParam().parts[n].end;
        settings[name + " Length"] = GetParam().parts[n].length;
    }
    Begin(kQmpFx, settings);  // the next job takes the same settings
    Bytes image = RandomImage(12);
    const Bytes unused = RandomImage(2, 9);  // data the front layout has no place for
    image.resize(size_t{417} * BLOCK_BYTES, 0xFF);
    std::copy(unused.begin(), unused.end(), image.begin() + Offset(415, 0));
    SetImage(image);
    ASSERT_EQ(Road({{0, 12}, {415, 2}, {1015, 2}}), "");
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 415));
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 416));
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        for (uint32_t b = 0; b < 12; ++b) EXPECT_EQ(Flash(dut, b, 0), ImagePage(b, 0)) << b;
        for (uint32_t b : {415u, 416u})
            for (uint32_t page : {0u, 63u}) EXPECT_TRUE(Erased(dut, b, page)) << b;
        for (int copy = 0; copy < 2; ++copy)
            EXPECT_EQ(Flash(dut, 1022 + copy, 0), CompositeBmpPage(424, 9, {{0, kBmp}, {1, kBmp}}, copy));
    }
    EXPECT_TRUE(Host().SocketFailures().empty());
    ASSERT_EQ(NextJobPowerUp(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, QmpFxLayoutTest,
    ::testing::Values(FrontLayoutCase{"AGapBetweenThePartitions", {{0, 199, 100}, {500, 599, 90}, {600, 1023, 400}}},
                      FrontLayoutCase{"PastAPartitionsLength", {{0, 99, 90}, {100, 599, 300}, {600, 1023, 400}}}),
    [](const ::testing::TestParamInfo<FrontLayoutCase>& info) { return std::string(info.param.name); });

class CompositeSchemeTest : public bbtest::SchemeFixture {};

TEST_F(CompositeSchemeTest, PartsLiveInThePoolAndGoWithTheComposite) {
    Setting("MON: Number of Reserved blocks", 5);
    const int before = PoolBlocks();
    Build(kMix);
    EXPECT_EQ(PoolBlocks(), before + 3);
    EXPECT_EQ(EventLines("Bad blocking scheme = "),
              (std::vector<std::string>{"Bad blocking scheme = Monahans_FX41_MIX", "Bad blocking scheme = Monahans BBM",
                                        "Bad blocking scheme = Datalight FlashFX Pro 4.1"}));
    // A bad block 3 goes to the Monahans part only, 500 to both (as 494 in the FlashFX part).
    ASSERT_FALSE(ReportBadBlocks({{2, {3, 500}}}));
    EXPECT_EQ(Translate(3), (Blocks{3, 3, 1023, 3}));
    EXPECT_EQ(Translate(500), (Blocks{500, 500, 1016, 500}));
    EXPECT_EQ(Translate(996), (Blocks{1017, 1017, 1017, 1017}));
    auto error = ErrorOf([&] { Translate(1019); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "BlockNumTranslate() blk over range!");
    Destroy();
    EXPECT_EQ(PoolBlocks(), before);
    const auto lines = DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BBMgr_Monahans_FX41_MIX: dtor"), lines.end());
}

TEST_F(CompositeSchemeTest, RefusalsBeforeAnythingIsProgrammed) {
    Setting("MON: Number of Reserved blocks", 5);
    auto error = ErrorOf([&] { Build(kMix, bbtest::Geometry::X8SmallPage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Only 2048 page devices supportted by this BBM now");
    Destroy();
    Setting("MONFX41_MIX: Monahans blocks", 1020);
    error = ErrorOf([&] { Build(kMix); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553u);
    EXPECT_EQ(error->message, "The front blocks leave no room for the FlashFX area");
    Destroy();
    error = ErrorOf([&] { Build(kQmpFx); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Missing parameter: QMP Max Partitions");
    Destroy();
    // A FlashFX start whose sum with the device's blocks would wrap.
    Setting("QMP Max Partitions", 3);
    Setting("QMP Data Offset", 0);
    for (uint32_t start : {1024u, 0xFFFFFFFFu}) {
        Setting("QMP Partition 2 Start", start);
        error = ErrorOf([&] { Build(kQmpFx); });
        ASSERT_TRUE(error) << start;
        EXPECT_EQ(error->message, "The front blocks leave no room for the FlashFX area");
        Destroy();
    }
}

}  // namespace
