// Layout edge cases of single schemes, each in whole jobs on the simulated
// programmer: what the scheme accepts at set-up, what it leaves to power-up,
// and where each image block lands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

using test::QmpPart;
using test::Settings;
using test::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t UNUSED = 0xFFFFFFFF;

class LayoutEdgeCasesJobTest : public test::SchemeJobTest {
protected:
    // DUT `dut`'s flash holds image blocks first .. first + count - 1 in place.
    static BlockPlacement InPlace(uint32_t first, uint32_t count) {
        BlockPlacement placement;
        for (uint32_t b = first; b < first + count; ++b) placement[b] = b;
        return placement;
    }
    Lines LogLines(const std::string& prefix) {
        Lines lines;
        for (const std::string& line : Host().EventLog())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    uint8_t FailedMask() {
        uint8_t mask = 0;
        for (const auto& f : Host().SocketFailures()) mask |= f.mask;
        return mask;
    }
};

// ---------------------------------------------------------------- Block 0 Only (209)

// Blocks 1 to the one before the last go off; the last block keeps the
// host's setting, so an image that reaches it programs it too.
TEST_F(LayoutEdgeCasesJobTest, Block0OnlyKeepsTheLastBlockAsTheHostHasIt) {
    UseDevice("X8_512_16");
    Begin(209);
    SetImage(DeviceImage(1024));
    ASSERT_EQ(Road({{0, 1}, {1023, 1}}), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectFlash(dut, {{0, 0}, {1023, 1023}});

    // An image short of the last block programs block 0 alone.
    Begin(209);
    SetImage(DeviceImage(4));
    ASSERT_EQ(Road(), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectFlash(dut, {{0, 0}});
}

// ---------------------------------------------------------------- Qualcomm Multiple Partition v2.1 (115)

// A partition whose Length is above its size is taken at set-up; power-up
// fails every socket with the partition's line.
TEST_F(LayoutEdgeCasesJobTest, QmpV21LengthAboveTheSizeFailsEverySocketAtPowerUp) {
    Begin(115, {{"QMP Max Partitions", 2},
                {"QMP Data Offset", 0},
                {"QMP Partition 0 Start", 0},
                {"QMP Partition 0 End", 9},
                {"QMP Partition 0 Length", 11},
                {"QMP Partition 1 Start", 20},
                {"QMP Partition 1 End", 29},
                {"QMP Partition 1 Length", 5}});
    SetImage(RandomImage(30));
    const std::string road = Road();
    EXPECT_EQ(road.rfind("PowerUp: ", 0), 0u) << road;
    EXPECT_EQ(LogLines("Not enough blocks"),
              (Lines{"Not enough blocks in partition 0 on DUT4 \n", "Not enough blocks in partition 0 on DUT3 \n",
                     "Not enough blocks in partition 0 on DUT2 \n", "Not enough blocks in partition 0 on DUT1 \n"}));
    EXPECT_EQ(FailedMask(), 0x0F);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectFlash(dut, {});
}

// ---------------------------------------------------------------- Tolvek Multiple Partition V2 style (221)

// Partitions 1 to 6 used, 7 unused, 8 used: the leading six count, so only
// partitions 5 and 6 have valid page counts; partition 8 is programmed in
// its own blocks like any other.
TEST_F(LayoutEdgeCasesJobTest, TolvekV2TakesAPartitionAfterAnUnusedOne) {
    BadBlocks(1, {31});
    BadBlocks(2, {1});
    const std::vector<QmpPart> parts = {{0, 3, 2},   {4, 7, 2},   {8, 11, 2},         {12, 15, 2},
                                        {16, 19, 2}, {20, 23, 2}, {UNUSED, UNUSED, 0}, {30, 39, 3}};
    Begin(221, test::QmpPartitions(parts) +
                   Settings{{"QMP Partition 5 validpagecnt", 2 * PAGES}, {"QMP Partition 6 validpagecnt", PAGES + 10}});
    SetImage(RandomImage(40));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    // Block 21, the last data block of partition 6, holds its pages 0 to 10 only.
    PageMap unprogrammed;
    for (uint32_t page = 11; page < PAGES; ++page) unprogrammed[{21, page}] = Bytes(PAGE_BYTES, 0xFF);
    auto placement = [](uint32_t dut) {
        BlockPlacement p;
        for (uint32_t n = 0; n < 6; ++n)
            for (uint32_t j = 0; j < 2; ++j) p[4 * n + j] = 4 * n + j;
        if (dut == 2) p[0] = 0, p[1] = 2;
        for (uint32_t j = 0; j < 3; ++j) p[30 + j] = dut == 1 && j > 0 ? 31 + j : 30 + j;
        return p;
    };
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectFlash(dut, placement(dut), unprogrammed);
    const Bytes partition8(Image().begin() + Offset(30, 0), Image().begin() + Offset(33, 0));
    EXPECT_EQ(Bytes(ReadBack().begin() + Offset(30, 0), ReadBack().begin() + Offset(33, 0)), partition8);
}

// ---------------------------------------------------------------- Mixed style Multiple Partition (156)

// A used partition without an End setting reaches to the device's end; it is
// taken at set-up and skips its bad blocks like any other.
TEST_F(LayoutEdgeCasesJobTest, MixedStyleTakesAPartitionWithoutAnEnd) {
    constexpr uint32_t kLimitByStyle = 0xFFFF0000;
    BadBlocks(1, {3});
    BadBlocks(2, {12});
    Begin(156, {{"QMP Partition 1 Start", 0},
                {"QMP Partition 1 Length", 8},
                {"QMP Partition 1 Attribute", kLimitByStyle | 1},  // skip
                {"QMP Partition 2 Start", 10},
                {"QMP Partition 2 End", 19},
                {"QMP Partition 2 Length", 10},
                {"QMP Partition 2 Attribute", kLimitByStyle | 0}});  // none
    SetImage(RandomImage(20));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    auto placement = [](int dut) {
        BlockPlacement p;
        for (uint32_t b = 0; b < 8; ++b) p[b] = dut == 1 && b >= 3 ? b + 1 : b;
        for (uint32_t b = 10; b < 20; ++b)
            if (!(dut == 2 && b == 12)) p[b] = b;
        return p;
    };
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectFlash(dut, placement(dut));
    EXPECT_EQ(Bytes(ReadBack().begin(), ReadBack().begin() + Offset(8, 0)),
              Bytes(Image().begin(), Image().begin() + Offset(8, 0)));
}

// ---------------------------------------------------------------- Skip Zaffo (267)

class ZaffoJobTest : public LayoutEdgeCasesJobTest {
protected:
    ZaffoJobTest() { UseDevice("X8_2048_64"); }
    // Partitions 1 to 8 of two blocks each (blocks 0 to 15), partition 9 =
    // {16, 29, 4}; partition 10 unused, partition 11 = {30, 39, 3}.
    static Settings Partitions() {
        Settings s;
        auto partition = [&](int n, uint32_t start, uint32_t end, uint32_t length) {
            const std::string p = "QMP Partition " + std::to_string(n) + " ";
            s[p + "Start"] = start;
            s[p + "End"] = end;
            s[p + "Length"] = length;
        };
        for (int n = 1; n <= 8; ++n) partition(n, 2 * (n - 1), 2 * n - 1, 2);
        partition(9, 16, 29, 4);
        partition(11, 30, 39, 3);
        return s;
    }
};

// A used partition after an unused one is taken: its image blocks are
// programmed, the blocks between the images are not.
TEST_F(ZaffoJobTest, APartitionAfterAnUnusedOneIsProgrammed) {
    BadBlocks(1, {5});
    Begin(267, Partitions());
    SetImage(DeviceImage(40));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut : {0, 1}) {
        const uint32_t shift = dut == 1 ? 1 : 0;
        BlockPlacement p;
        for (uint32_t b = 0; b < 20; ++b) p[b] = b < 5 ? b : b + shift;
        for (uint32_t b = 30; b < 33; ++b) p[b] = b + shift;
        const Bytes head = Flash(dut, 0, 0);
        EXPECT_EQ(Bytes(head.begin(), head.begin() + 8), (Bytes{0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0})) << dut;
        ExpectFlash(dut, p, {{{0, 0}, head}});
    }
}

// Partitions 1 to 9 make the head: one that is missing translates past the
// last block, which ends the power-up with error 40.
TEST_F(ZaffoJobTest, AMissingHeadPartitionEndsThePowerUpWithError40) {
    for (const char* missing : {"QMP Partition 9 Start", "QMP Partition 9 End"}) {
        Settings settings = Partitions();
        settings.erase(missing);
        if (std::string(missing) == "QMP Partition 9 Start") settings.erase("QMP Partition 9 End");
        Begin(267, settings);
        SetImage(DeviceImage(40));
        const std::string road = Road();
        EXPECT_EQ(road.rfind("PowerUp: error 40 ", 0), 0u) << missing << ": " << road;
    }
}

}  // namespace
