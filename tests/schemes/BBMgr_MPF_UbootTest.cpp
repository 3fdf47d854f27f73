// "Multiple Partition Uboot" (184) in whole jobs on an 8-bit 2048 + 64-byte
// device: partitions skipped per socket, each socket's main and mirror
// tables in page 0 of the last two blocks (record, map bytes around the
// spare areas, Reed-Solomon parity per sector), the page-check scan that
// wants page 0 to differ at bytes 512, 517 and 2048, the table area that must
// be good, and the geometries and layouts it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ecc/NfcReedSolomon.h"
#include "support/HostErrors.h"
#include "support/SchemeJob.h"
#include "PartitionFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using test::operator+;
using test::QmpPartitions;

constexpr uint32_t kScheme = 184;
constexpr uint32_t kBlocks = 1024;
constexpr uint32_t kMainTable = kBlocks - 1;
constexpr uint32_t kMirrorTable = kBlocks - 2;
constexpr uint32_t kPage = 2112;
const uint32_t kScanBytes[3] = {512, 517, 2048};

// Sector 0 of a table whose first 2048 blocks are good: the parity of 512
// bytes 0xFF and the record; an erased sector's parity reads 0xFF.
constexpr uint8_t kMainSector0Parity[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
constexpr uint8_t kMirrorSector0Parity[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

// The table page a socket with these bad blocks gets, built straight in flash order.
Bytes ExpectedTable(const Blocks& bad, bool main, uint32_t page_bytes = kPage) {
    Bytes page(page_bytes, 0xFF);
    for (uint32_t b : bad) {
        const uint32_t k = b / 4;
        page[528 * (k / 512) + k % 512] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
    }
    std::memcpy(&page[512], main ? "Bbt0" : "1tbB", 4);
    page[516] = 0x01;
    for (uint32_t s = 0; s < 4; ++s) {
        uint8_t out[16];
        calc_ecc(&page[528 * s], out);
        std::memcpy(&page[528 * s + 519], out + 7, 9);
    }
    return page;
}

// Partition 1: blocks 0..9 with 8 of data, partition 2: 10..29 with 16.
test::Settings Layout(uint32_t detection = 1) {
    return QmpPartitions({{0, 9, 8}, {10, 29, 16}}) + test::Settings{{"bad block detection", detection}};
}
const std::vector<std::pair<uint32_t, uint32_t>> kRuns = {{0, 8}, {10, 16}, {kMirrorTable, 2}};

class MpfUbootJobTest : public test::SchemeJobTest {
protected:
    MpfUbootJobTest() { UseDevice("X8_2048_64"); }
    // Factory bad blocks marked where the page-check scan looks.
    void MarkedBad(int dut, Blocks blocks) {
        BadBlocks(dut, std::move(blocks));
        Faults(dut).bad_marks.clear();
        for (uint32_t at : kScanBytes) Faults(dut).bad_marks.push_back({at, 0x00});
    }
    // DUT `dut`'s image blocks: each partition's data on its good blocks.
    BlockPlacement Placement(int dut) {
        BlockPlacement placement;
        for (auto [logical, phys] : SkipPlacement(dut, 8)) placement[logical] = phys;
        for (auto [logical, phys] : SkipPlacement(dut, 16 + 10, 10))
            if (logical >= 10) placement[logical] = phys;
        return placement;
    }
    void ExpectSocket(int dut, const Blocks& bad) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        ExpectFlash(dut, Placement(dut),
                    {{{kMainTable, 0}, ExpectedTable(bad, true)}, {{kMirrorTable, 0}, ExpectedTable(bad, false)}});
    }
};

TEST_F(MpfUbootJobTest, EachSocketGetsItsTablesInTheLastTwoBlocks) {
    MarkedBad(0, {5});
    MarkedBad(1, {12, 13, 600});  // 600 lies outside every partition and is listed all the same
    MarkedBad(3, {7, 20});
    BadBlocks(2, {9});            // marked at byte 2048 alone: not bad for the scan
    Begin(kScheme, Layout());
    SetImage(DeviceImage(30));
    ASSERT_EQ(Road(kRuns), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(ListedBad(2), Blocks{});

    const Blocks bad[4] = {{5}, {12, 13, 600}, {}, {7, 20}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectSocket(dut, bad[dut]);
    // Field by field on DUT 1: record, map fields, parity known answers.
    const Bytes main = Flash(1, kMainTable, 0);
    EXPECT_EQ(Bytes(main.begin() + 512, main.begin() + 519), (Bytes{'B', 'b', 't', '0', 0x01, 0xFF, 0xFF}));
    EXPECT_EQ(main[3], 0xF0);    // blocks 12, 13: bits 0-1 and 2-3 of map byte 3
    EXPECT_EQ(main[150], 0xFC);  // block 600
    EXPECT_EQ(Flash(2, kMirrorTable, 0)[512], '1');
    const Bytes good_main = Flash(2, kMainTable, 0);
    const Bytes good_mirror = Flash(2, kMirrorTable, 0);
    EXPECT_EQ(Bytes(good_main.begin() + 519, good_main.begin() + 528),
              Bytes(std::begin(kMainSector0Parity), std::end(kMainSector0Parity)));
    EXPECT_EQ(Bytes(good_mirror.begin() + 519, good_mirror.begin() + 528),
              Bytes(std::begin(kMirrorSector0Parity), std::end(kMirrorSector0Parity)));
    for (uint32_t s = 1; s < 4; ++s)
        EXPECT_EQ(Bytes(main.begin() + 528 * s + 512, main.begin() + 528 * s + 528), Bytes(16, 0xFF)) << s;

    // The next job's scan finds the same bad blocks on the programmed devices.
    ASSERT_EQ(NextJobPowerUp(), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << dut;
}

TEST_F(MpfUbootJobTest, WithoutDetectionTheModuleReadsTheFactoryMarks) {
    BadBlocks(2, {9, 15});
    Begin(kScheme, Layout(0));
    SetImage(DeviceImage(30));
    ASSERT_EQ(Road(kRuns), "");
    EXPECT_EQ(ListedBad(2), (Blocks{9, 15}));
    ExpectSocket(2, {9, 15});
    ExpectSocket(0, {});
}

struct TableAreaCase {
    uint32_t block;
    bool fails;
};

TEST_F(MpfUbootJobTest, EachOfTheLastFourBlocksMustBeGood) {
    const TableAreaCase cases[] = {{1019, false}, {1020, true}, {1021, true}, {1022, true}, {1023, true}};
    for (const TableAreaCase& c : cases) {
        SCOPED_TRACE(c.block);
        MarkedBad(2, {c.block});
        MarkedBad(0, {});
        Begin(kScheme, Layout());
        SetImage(DeviceImage(30));
        ASSERT_EQ(Road(kRuns), "");
        const std::string line = "Device failed due to bad block in table area: skt:2 blkNum:" + std::to_string(c.block);
        EXPECT_EQ(test::AnyContains(Host().EventLog(), line), c.fails);
        if (c.fails) {
            ASSERT_EQ(Host().SocketFailures().size(), 1u);
            EXPECT_EQ(Host().SocketFailures()[0].op, AlgorithmTypes::BBSCAN);
            EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
            EXPECT_EQ(Host().SocketFailures()[0].address, 0u);
            EXPECT_EQ(Host().SocketFailures()[0].data, 0u);
        } else {
            EXPECT_TRUE(Host().SocketFailures().empty());
            ExpectSocket(2, {c.block});
        }
        // The other sockets finish with their tables.
        ExpectSocket(0, {});
        ExpectSocket(3, {});
    }
}

TEST_F(MpfUbootJobTest, AHostWithNoSocketLeftEndsThePowerUpAtATableAreaFailure) {
    MarkedBad(1, {1022});
    Begin(kScheme, Layout());
    SetImage(DeviceImage(30));
    Host().SetSocketFailAnswer(0);
    ASSERT_FALSE(InitializeError());
    EXPECT_NE(PowerUp(), ALG_OK);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
}

TEST_F(MpfUbootJobTest, APartitionShortOfBlocksFailsItsSocketAlone) {
    MarkedBad(0, {1, 2});     // partition 1 keeps 8 of 10 blocks: two bad blocks pass
    MarkedBad(2, {1, 2, 3});  // three do not
    Begin(kScheme, Layout());
    SetImage(DeviceImage(30));
    ASSERT_EQ(Road(kRuns), "");
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Not enough blocks in partition 0 on DUT2"));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
    ExpectSocket(0, {1, 2});
    ExpectSocket(1, {});
}

TEST_F(MpfUbootJobTest, DataPushedOntoATableBlockFailsItsSocket) {
    // Partition 2 ends at the device's end; its data stops just below block
    // 1022 (1000..1020) and bad blocks push it up.
    const test::Settings layout =
        QmpPartitions({{0, 9, 8}, {1000, kBlocks - 1, 21}}) + test::Settings{{"bad block detection", 1}};
    MarkedBad(0, {1005});        // data on 1000..1021: passes
    MarkedBad(3, {1005, 1006});  // data would reach 1022
    Begin(kScheme, layout);
    SetImage(DeviceImage(1021));
    ASSERT_EQ(Road({{0, 8}, {1000, 21}, {kMirrorTable, 2}}), "");
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Not enough blocks in partition 1 on DUT1"));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(Flash(0, 1021, 0), ImagePage(1020, 0));
    EXPECT_EQ(Flash(0, kMirrorTable, 0), ExpectedTable({1005}, false));
}

TEST_F(MpfUbootJobTest, ImageDataOnTheTableBlocksIsRefused) {
    Begin(kScheme, QmpPartitions({{0, 9, 8}, {1000, kBlocks - 1, 23}}));
    SetImage(DeviceImage(1023));
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_NE(error->message.find("QMP Partition 2 data (blocks 1000 to 1022) reaches the bad block "
                                              "table blocks 1022 and 1023."),
              std::string::npos)
        << error->what();
}

// Partition 2's range and Length reach the tables, the image ends at block
// 29: the job runs. The program list still holds partition 2's blocks past
// the image, which the host programs from its padding; on DUT 1 a bad block
// pushes the last of them onto the mirror table's block, where it gets no data.
TEST_F(MpfUbootJobTest, APartitionReachingTheTablesRunsWhileTheImageEndsBelowThem) {
    MarkedBad(1, {1005});
    MarkedBad(2, {3});
    Begin(kScheme, QmpPartitions({{0, 9, 8}, {1000, kBlocks - 1, 23}}) + test::Settings{{"bad block detection", 1}});
    SetImage(DeviceImage(30));
    ASSERT_EQ(Road({{0, 8}, {1000, 22}, {kMirrorTable, 2}}), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    const Blocks bad[4] = {{}, {1005}, {3}, {}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        BlockPlacement placement = SkipPlacement(dut, 8);
        for (auto [logical, phys] : ImagePlacement(dut, 22, 1000))
            if (phys < kMirrorTable) placement[logical] = phys;
        ExpectFlash(dut, placement,
                    {{{kMainTable, 0}, ExpectedTable(bad[dut], true)}, {{kMirrorTable, 0}, ExpectedTable(bad[dut], false)}});
    }
    EXPECT_EQ(Translate(1021)[1], kMirrorTable);
    ASSERT_EQ(NextJobPowerUp(), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << dut;
}

TEST_F(MpfUbootJobTest, OtherGeometriesAreRefusedBeforeAnythingIsProgrammed) {
    for (const char* device : {"SAM_K521Hxxx_BGA", "X8_512_16", "X8_4096_224"}) {
        SCOPED_TRACE(device);
        UseDevice(device);
        Begin(kScheme, Layout());
        SetImage(DeviceImage(30));
        auto error = InitializeError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_NE(error->message.find("supports 8-bit devices with 2048 + 64 byte pages only"),
                  std::string::npos)
            << error->what();
    }
}

// ---- the scheme on its own, on larger devices ----

class MpfUbootTest : public bbtest::PartitionFixture {
protected:
    static bbtest::Geometry Big(uint32_t blocks) { return bbtest::Geometry::X8LargePage().Blocks(blocks); }
    void Layout(uint32_t blocks) { Partitions({{0, 99, 90}, {100, blocks - 5, 800}}); }
};

TEST_F(MpfUbootTest, MapBytesFromSector1OnLieAfterEachSpareArea) {
    Layout(4096);
    Build(kScheme, Big(4096));
    ASSERT_FALSE(ReportBadBlocks({{1, {2047, 2048, 4095 - 4 - 1}}}));
    const Bytes page = PageBytes(1, 4095, 0);
    EXPECT_EQ(page[511], 0x3F);  // block 2047: bits 6-7 of map byte 511
    EXPECT_EQ(page[528], 0xFC);  // block 2048: bits 0-1 of map byte 512, after sector 0's spare bytes
    EXPECT_EQ(page, ExpectedTable({2047, 2048, 4090}, true));
    EXPECT_EQ(PageBytes(0, 4094, 0), ExpectedTable({}, false));
    EXPECT_EQ(PageBytes(0, 4094, 1), Bytes(kPage, 0xFF));
}

TEST_F(MpfUbootTest, TablesOfMoreThanOnePageAreRefused) {
    Partitions({{0, 99, 90}});
    EXPECT_FALSE(BuildError(kScheme, Big(8192)));
    Partitions({{0, 99, 90}});
    auto error = BuildError(kScheme, Big(8196));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Bad block manager does not support creating tables larger than 1 page.");
}

TEST_F(MpfUbootTest, ThePageCheckScanComparesThreeBytesOfPageZero) {
    Layout(1024);
    Build(kScheme, Big(1024));
    EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(Scheme()->BB_MarkGetNumPages(17), 1);
    std::vector<uint16_t> expected(kPage, 0x1234), mask(kPage, 0x1234);
    int page = -1;
    EXPECT_EQ(Scheme()->BB_MarkQueryPage(0, 17, page, expected.data(), mask.data()), 1);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(expected, std::vector<uint16_t>(kPage, 0x00FF));
    std::vector<uint16_t> compared(kPage, 0x00FF);
    for (uint32_t at : kScanBytes) compared[at] = 0x0000;
    EXPECT_EQ(mask, compared);

    // Mismatch bits per byte: a block is bad on the DUTs that differ at all three.
    EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
    auto analyse = [&](int block, std::vector<std::pair<uint32_t, uint16_t>> mismatches) {
        std::vector<uint16_t> result(kPage, 0);
        for (auto [at, bits] : mismatches) result[at] = bits;
        return Scheme()->BB_MarkAnalyzePageResult(0, block, result.data());
    };
    EXPECT_EQ(analyse(3, {{512, 0x6}, {517, 0x7}, {2048, 0xE}}), 0);  // the scan goes on
    EXPECT_EQ(analyse(4, {{2048, 0xF}}), 0);
    EXPECT_EQ(analyse(5, {{512, 0xF}, {517, 0xF}, {0, 0xF}}), 0);
    std::vector<uint8_t> info(1024, 0xAA);
    EXPECT_TRUE(Scheme()->BB_GetBadBlockInfo(info.data()));
    std::vector<uint8_t> want(1024, 0);
    want[3] = 0x6;
    EXPECT_EQ(info, want);
    Scheme()->BB_InitialHandleBBMark();
    Scheme()->BB_GetBadBlockInfo(info.data());
    EXPECT_EQ(info, std::vector<uint8_t>(1024, 0));
}

}  // namespace
