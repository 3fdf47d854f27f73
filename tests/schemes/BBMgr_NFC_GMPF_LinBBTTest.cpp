// "Multi-Partition w NFC an BBT" (160) in whole jobs: partitions skipped per
// socket, page 0 of every data block of the last used partition replaced by
// the socket's table page (record, map bytes, sector 0's Reed-Solomon parity;
// the record's words exchanged on x16), the controller's mark template at the
// next power-up, and the layouts and geometries it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ecc/NfcReedSolomon.h"
#include "support/HostErrors.h"
#include "support/SchemeJob.h"
#include "PartitionFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using test::QmpPartitions;

constexpr uint32_t kScheme = 160;

// Partition 1: 0..9 with 8 blocks of data, 2: 10..29 with 16, 3: 30..59 with 20 (the table partition).
const std::vector<test::QmpPart> kThree = {{0, 9, 8}, {10, 29, 16}, {30, 59, 20}};
const std::vector<std::pair<uint32_t, uint32_t>> kRuns = {{0, 8}, {10, 16}, {30, 20}};

// The table page of a socket with these bad blocks.
Bytes ExpectedTable(const Blocks& bad, bool x16, uint32_t page_bytes) {
    Bytes page(page_bytes, 0xFF);
    const Bytes record = x16 ? Bytes{'b', 'B', '0', 't', 0xFF, 0x01} : Bytes{'B', 'b', 't', '0', 0x01, 0xFF};
    std::copy(record.begin(), record.end(), page.begin() + 512);
    for (uint32_t b : bad) page[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
    uint8_t out[16];
    calc_ecc(page.data(), out);
    std::memcpy(&page[519], out + 7, 9);
    return page;
}

struct DeviceCase {
    const char* name;
    const char* device;
    bool x16;
    std::vector<uint32_t> mark_words;  // where the template judges the marks
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class NfcGmpfLinBbtJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<DeviceCase> {
protected:
    NfcGmpfLinBbtJobTest() { UseDevice(GetParam().device); }
    void MarkedBad(int dut, Blocks blocks) {
        BadBlocks(dut, std::move(blocks));
        Faults(dut).bad_marks.clear();
        for (uint32_t word : GetParam().mark_words) Faults(dut).bad_marks.push_back({word, 0x0000});
    }
    // DUT `dut`'s image blocks: each partition's data on its good blocks.
    BlockPlacement Placement(int dut, const std::vector<test::QmpPart>& parts) {
        BlockPlacement placement;
        for (const auto& p : parts)
            for (auto [logical, phys] : SkipPlacement(dut, p.start + p.length, p.start))
                if (logical >= p.start) placement[logical] = phys;
        return placement;
    }
    // The table pages in page 0 of the table partition's data blocks.
    PageMap Tables(int dut, const Blocks& bad) {
        PageMap pages;
        for (auto [logical, phys] : Placement(dut, {kThree[2]}))
            pages[{phys, 0}] = ExpectedTable(bad, GetParam().x16, PageBytes());
        return pages;
    }
};

TEST_P(NfcGmpfLinBbtJobTest, TheLastPartitionCarriesEachSocketsTableInPageZero) {
    MarkedBad(0, {5});
    MarkedBad(1, {12, 35, 600});  // 35 in the table partition, 600 outside every partition
    MarkedBad(3, {7, 40});
    BadBlocks(2, {});
    Begin(kScheme, QmpPartitions(kThree));
    SetImage(DeviceImage(60));
    ASSERT_EQ(Road(kRuns), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    ASSERT_TRUE(Scheme().FillBadBlocksWithZeros());

    const Blocks bad[4] = {{5}, {12, 35, 600}, {}, {7, 40}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        BlockPlacement image = Placement(dut, kThree);
        ExpectFlash(dut, image, Tables(dut, bad[dut]));
        EXPECT_EQ(ListedBad(dut), bad[dut]);
    }
    // Field by field on DUT 1: record, the map bytes of blocks 12, 35 and 600, sector 1 untouched.
    const Bytes table = Flash(1, 30, 0);
    EXPECT_EQ(table[3], 0xFC);
    EXPECT_EQ(table[8], 0x3F);
    EXPECT_EQ(table[150], 0xFC);
    EXPECT_EQ(Bytes(table.begin() + 4, table.begin() + 8), Bytes(4, 0xFF));
    if (GetParam().x16) {
        EXPECT_EQ(table[512], 'b');
        EXPECT_EQ(table[517], 0x01);
    } else {
        EXPECT_EQ(table[512], 'B');
        EXPECT_EQ(table[516], 0x01);
    }
    EXPECT_EQ(Bytes(table.begin() + 528, table.end()), Bytes(PageBytes() - 528, 0xFF));
    // Other pages of the table partition and every page of the others come from the image.
    EXPECT_EQ(Flash(1, 31, 1), ImagePage(31, 1));
    EXPECT_EQ(Flash(1, 10, 0), ImagePage(10, 0));

    // The next job finds the same bad blocks by the template's marks.
    ASSERT_EQ(NextJobPowerUp(), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << dut;
}

TEST_P(NfcGmpfLinBbtJobTest, WithOnlyPartitionOneNoPageCarriesATable) {
    MarkedBad(2, {3});
    Begin(kScheme, QmpPartitions({{0, 39, 30}}));
    SetImage(DeviceImage(30));
    ASSERT_EQ(Road({{0, 30}}), "");
    ExpectFlash(2, Placement(2, {{0, 39, 30}}));
    ExpectFlash(0, Placement(0, {{0, 39, 30}}));
}

TEST_P(NfcGmpfLinBbtJobTest, APartitionShortOfBlocksFailsItsSocketAlone) {
    MarkedBad(0, {1, 2});     // partition 1 keeps 8 of 10 blocks: two bad blocks pass
    MarkedBad(2, {1, 2, 3});  // three do not
    Begin(kScheme, QmpPartitions(kThree));
    SetImage(DeviceImage(60));
    ASSERT_EQ(Road(kRuns), "");
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Not enough blocks in partition 0 on DUT2"));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
    ExpectFlash(0, Placement(0, kThree), Tables(0, {1, 2}));
    ExpectFlash(3, Placement(3, kThree), Tables(3, {}));
}

TEST_P(NfcGmpfLinBbtJobTest, AHostWithNoSocketLeftEndsThePowerUp) {
    MarkedBad(1, {1, 2, 3});
    Begin(kScheme, QmpPartitions(kThree));
    SetImage(DeviceImage(60));
    Host().SetSocketFailAnswer(0);
    ASSERT_FALSE(InitializeError());
    EXPECT_NE(PowerUp(), ALG_OK);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, NfcGmpfLinBbtJobTest,
    ::testing::Values(DeviceCase{"X16", "SAM_K521Hxxx_BGA", true, {1024, 1029}},
                      DeviceCase{"X8", "X8_2048_64", false, {2048, 2101}},
                      // A 16-byte spare has no byte 53: the device's mark byte 5 is judged.
                      DeviceCase{"X8SmallPage", "X8_512_16", false, {517}}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// ---- partitions in any order ----

struct OrderCase {
    const char* name;
    std::vector<test::QmpPart> parts;  // the last one is the table partition
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// A 2048-block device (sector 0 holds the whole map) with the controller's marks.
class NfcGmpfLinBbtOrderJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<OrderCase> {
protected:
    NfcGmpfLinBbtOrderJobTest() { UseDevice("X8_2048B_8P"); }
    void MarkedBad(int dut, Blocks blocks) {
        BadBlocks(dut, std::move(blocks));
        Faults(dut).bad_marks = {{2048, 0x0000}, {2101, 0x0000}};
    }
};

TEST_P(NfcGmpfLinBbtOrderJobTest, DisjointPartitionsOutOfOrderRunTheWholeRoad) {
    const std::vector<test::QmpPart>& parts = GetParam().parts;
    const Blocks bad[MAX_SOCKET_NUM] = {{3, 1801}, {505}, {}, {2040}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) MarkedBad(dut, bad[dut]);
    Begin(kScheme, QmpPartitions(parts));
    uint32_t image_blocks = 0;
    std::vector<BlockRun> runs;
    for (const auto& p : parts) {
        image_blocks = std::max(image_blocks, p.start + p.length);
        runs.push_back({p.start, p.length});
    }
    SetImage(DeviceImage(image_blocks));
    ASSERT_EQ(Road(runs), "");
    EXPECT_TRUE(Host().SocketFailures().empty());

    const test::QmpPart& table = parts.back();
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        BlockPlacement placement;
        PageMap tables;
        for (const auto& p : parts)
            for (auto [logical, phys] : SkipPlacement(dut, p.start + p.length, p.start)) {
                if (logical < p.start) continue;
                placement[logical] = phys;
                // Page 0 of the table partition's blocks only, wherever the partition lies.
                if (p.start == table.start) tables[{phys, 0}] = ExpectedTable(bad[dut], false, PageBytes());
            }
        ExpectFlash(dut, placement, tables);
    }
    // The other partitions read back as the image.
    for (const auto& p : parts) {
        if (p.start == table.start) continue;
        EXPECT_TRUE(std::equal(Image().begin() + At(p.start, 0), Image().begin() + At(p.start + p.length, 0),
                               ReadBack().begin() + At(p.start, 0)))
            << p.start;
    }

    ASSERT_EQ(NextJobPowerUp(), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << dut;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NfcGmpfLinBbtOrderJobTest,
    ::testing::Values(OrderCase{"TablePartitionOnTop", {{500, 599, 10}, {0, 99, 10}, {1800, 2047, 10}}},
                      // A partition above the table partition keeps its own page 0.
                      OrderCase{"TablePartitionInTheMiddle", {{1800, 2047, 10}, {0, 99, 10}, {500, 599, 10}}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// ---- the scheme on its own ----

class NfcGmpfLinBbtTest : public bbtest::PartitionFixture {};

TEST_F(NfcGmpfLinBbtTest, TheTableBlockIsTheStartOfTheHighestUsedPartition) {
    struct Case {
        std::vector<bbtest::Part> parts;
        uint32_t first_table;  // 1024: none
    };
    const Case cases[] = {
        {{{0, 9, 8}, {10, 29, 16}}, 10},
        {{{0, 9, 8}, {bbtest::UNUSED, bbtest::UNUSED, bbtest::UNUSED}, {100, 199, 50}}, 100},
        {{{0, 99, 90}}, 1024},
        {{{bbtest::UNUSED, bbtest::UNUSED, bbtest::UNUSED}, {100, 199, 50}}, 100},  // partition 1 unused
    };
    for (const Case& c : cases) {
        Partitions(c.parts);
        Build(kScheme);
        ASSERT_FALSE(ReportBadBlocks({{1, {4}}}));
        for (uint32_t block : {c.first_table - 1, c.first_table}) {
            if (block >= 1024) continue;
            const bool table = block == c.first_table;
            EXPECT_EQ(PageBytes(1, block, 0) == ExpectedTable({4}, true, 2112), table) << block;
            EXPECT_EQ(PageBytes(1, block, 1), ImagePage(block, 1));
        }
    }
}

TEST_F(NfcGmpfLinBbtTest, TheControllerTemplateOfEachBusWidth) {
    Partitions({{0, 99, 90}});
    Build(kScheme, bbtest::Geometry::X8LargePage());
    EXPECT_EQ(Template(), Codes(55, {{0, 3}, {53, 3}}));
    Partitions({{0, 99, 90}});
    Build(kScheme);
    EXPECT_EQ(Template(), Codes(7, {{0, 1}, {5, 1}}));
    Partitions({{0, 99, 90}});
    Build(kScheme, bbtest::Geometry::X8SmallPage());
    EXPECT_EQ(Template(), Codes(7, {{5, 3}}));
}

TEST_F(NfcGmpfLinBbtTest, AMapBeyondSectorZeroIsRefusedWhenATableIsWritten) {
    const bbtest::Geometry big = bbtest::Geometry().Blocks(4096);
    Partitions({{0, 9, 8}, {10, 29, 16}});
    auto error = BuildError(kScheme, big);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "The bad block table of 4096 blocks does not fit sector 0 of the 2112-byte page (at most 2048 blocks)");
    // Without a table partition the device is served.
    Partitions({{0, 3999, 3000}});
    EXPECT_FALSE(BuildError(kScheme, big));
    Partitions({{0, 9, 8}, {10, 29, 16}});
    EXPECT_FALSE(BuildError(kScheme, bbtest::Geometry().Blocks(2048)));
}

TEST_F(NfcGmpfLinBbtTest, PartitionSettingsOutsideTheDeviceAreRefused) {
    struct Case {
        std::vector<bbtest::Part> parts;
        const char* text;
    };
    const Case cases[] = {
        {{{0, 1024, 8}}, "Partition End Address exceeds device size."},
        {{{1025, 1023, 8}}, "Partition Start Address is invalid value."},
        {{{1000, 1023, 30}}, "Partition Length is invalid value."},
        {{{0, 99, 90}, {50, 199, 50}},
         "Partition overlap: QMP Partition 1 (blocks 0-99) and QMP Partition 2 (blocks 50-199) share blocks."},
        {{{500, 599, 90}, {0, 99, 90}, {50, 60, 5}},
         "Partition overlap: QMP Partition 2 (blocks 0-99) and QMP Partition 3 (blocks 50-60) share blocks."},
    };
    for (const Case& c : cases) {
        Partitions(c.parts);
        auto error = BuildError(kScheme);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.text);
    }
    // A missing setting names itself.
    Partitions({{0, 99, 90}});
    Host().RemoveSetting("QMP Partition 1 Start");
    auto error = BuildError(kScheme);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Missing parameter: QMP Partition 1 Start");
}

}  // namespace
