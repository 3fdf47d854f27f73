// "Skip_iMX51_2Kpage" (197): the byte-given partitions and the program list,
// the image skipped from block 0, each socket's two table pages on its two top
// good blocks with the controller's 4-bit BCH parity, in whole jobs; the
// geometries it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ecc/Imx51Bch.h"
#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;

constexpr uint32_t kScheme = 197;
constexpr uint32_t kBlockBytes = 64 * 2048;  // main-area bytes of a block
constexpr uint32_t kTop = test::SchemeJobTest::DEV_BLOCKS - 1;

// Partition 1: blocks 0..9 with 8 of data; partition 2: 20..39 with 10 blocks and one byte (11 blocks).
test::Settings Layout() {
    return {{"SMP Partition Number", 2},
            {"SMP Partition 1 Start", 0},
            {"SMP Partition 1 End", 10 * kBlockBytes - 1},
            {"SMP Partition 1 Length", 8 * kBlockBytes},
            {"SMP Partition 2 Start", 20 * kBlockBytes},
            {"SMP Partition 2 End", 40 * kBlockBytes - 1},
            {"SMP Partition 2 Length", 10 * kBlockBytes + 1}};
}

Bytes ExpectedTable(const Blocks& bad, bool main) {
    Bytes page(test::SchemeJobTest::PAGE_BYTES, 0xFF);
    for (uint32_t b : bad) page[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
    std::memcpy(&page[512], main ? "Bbt0" : "1tbB", 4);
    page[516] = 0x01;
    ecc::ECC_Skip_iMX51_8BYTE(page.data(), &page[520]);
    return page;
}

class SkipImx51TwoKJobTest : public test::SchemeJobTest {};

TEST_F(SkipImx51TwoKJobTest, ImageSkippedAndTablesOnTheTopGoodBlocksOfEachSocket) {
    BadBlocks(0, {3});
    BadBlocks(1, {kTop});
    BadBlocks(2, {4, 5, 6, 25});
    Begin(kScheme, Layout());
    SetImage(RandomImage(31));
    auto error = InitializeError();
    ASSERT_FALSE(error) << error->what();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(EraseProgramVerify({{0, 31}, {kTop - 1, 2}}), ALG_OK) << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());

    // Skipped from block 0 across the partitions; blocks the list leaves out stay erased.
    EXPECT_EQ(Flash(0, 4, 0), ImagePage(3, 0));
    EXPECT_EQ(Flash(0, 21, 5), ImagePage(20, 5));
    EXPECT_EQ(Flash(2, 7, 0), ImagePage(4, 0));
    EXPECT_EQ(Flash(2, 27, 0), ImagePage(23, 0));
    EXPECT_EQ(Flash(3, 30, 63), ImagePage(30, 63));
    EXPECT_TRUE(Erased(3, 8, 0));
    EXPECT_TRUE(Erased(3, 31, 0));
    EXPECT_TRUE(Erased(3, 500, 0));

    const Blocks bad[4] = {{3}, {kTop}, {4, 5, 6, 25}, {}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const uint32_t main = dut == 1 ? kTop - 1 : kTop;
        EXPECT_EQ(Flash(dut, main, 0), ExpectedTable(bad[dut], true));
        EXPECT_EQ(Flash(dut, main - 1, 0), ExpectedTable(bad[dut], false));
        EXPECT_EQ(Flash(dut, main, 1), ImagePage(kTop, 1));
    }
    // Bad blocks 4, 5 and 6 share map byte 1.
    EXPECT_EQ(Flash(2, kTop, 0)[1], 0xC0);
    // A socket without bad blocks has the erased map and the set-up parity.
    Bytes erased_table(520, 0xFF);
    std::memcpy(&erased_table[512], "Bbt0\x01", 5);
    uint8_t parity[8];
    ecc::ECC_Skip_iMX51_8BYTE(erased_table.data(), parity);
    const Bytes clean = Flash(3, kTop, 0);
    EXPECT_EQ(Bytes(clean.begin() + 520, clean.begin() + 528), Bytes(parity, parity + 8));
}

struct BackwardsEndCase {
    const char* what;
    uint32_t end;  // "SMP Partition 2 End", bytes
};

// A last partition whose end lies below its start (below one block, its end
// block would wrap and switch off every block up to the tables) is refused
// before anything is programmed.
TEST_F(SkipImx51TwoKJobTest, APartitionEndingBelowItsStartIsRefusedBeforeProgramming) {
    const BackwardsEndCase cases[] = {{"below one block", 0x1000}, {"below the start", 15 * kBlockBytes - 1}};
    for (const BackwardsEndCase& c : cases) {
        SCOPED_TRACE(c.what);
        BadBlocks(1, {3});
        test::Settings settings = Layout();
        settings["SMP Partition 2 End"] = c.end;
        Begin(kScheme, settings);
        SetImage(RandomImage(31));
        const std::string road = Road({{0, 31}, {kTop - 1, 2}});
        EXPECT_NE(road.find("Initialize: error 553"), std::string::npos) << road;
        EXPECT_NE(road.find("\"SMP Partition 2 End\""), std::string::npos) << road;
        EXPECT_TRUE(Host().SocketFailures().empty());
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
            SCOPED_TRACE("DUT " + std::to_string(dut));
            ExpectFlash(dut, {});
        }
    }
}

class SkipImx51TwoKTest : public bbtest::SchemeFixture {
protected:
    void Partition(uint32_t n, uint32_t start, uint32_t end, uint32_t length) {
        const std::string prefix = "SMP Partition " + std::to_string(n);
        Setting(prefix + " Start", start);
        Setting(prefix + " End", end);
        Setting(prefix + " Length", length);
    }
};

TEST_F(SkipImx51TwoKTest, BytePartitionsBecomeBlocksInTheProgramList) {
    // Start 0, End 0x1FFFF, Length 0x20001 on 128 KB blocks: block 0 with a length of two blocks.
    Setting("SMP Partition Number", 2);
    Partition(1, 0, 0x1FFFF, 0x20001);
    Partition(2, 10 * 0x20000, 20 * 0x20000 - 1, 4 * 0x20000);
    Build(kScheme, bbtest::Geometry::X8LargePage());
    Blocks expected = {0, 1};
    for (uint32_t b = 2; b < 10; ++b) expected.push_back(b);  // between partitions: the host's setting
    for (uint32_t b = 10; b < 14; ++b) expected.push_back(b);
    expected.push_back(1022);
    expected.push_back(1023);
    EXPECT_EQ(ProgramList(), expected);
}

TEST_F(SkipImx51TwoKTest, RefusedGeometriesAndSettings) {
    Setting("SMP Partition Number", 1);
    Partition(1, 0, 0x1FFFF, 0x20000);
    auto error = ErrorOf([&] { Build(kScheme, bbtest::Geometry::X8SmallPage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    // A map of more than 2048 blocks would run into the record and its parity.
    error = ErrorOf([&] { Build(kScheme, bbtest::Geometry::X8LargePage().Blocks(4096)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_NE(error->message.find("2048 blocks"), std::string::npos);
    EXPECT_TRUE(Build(kScheme, bbtest::Geometry::X8LargePage().Blocks(2048)));
    // An end beyond the device.
    Partition(1, 0, 2048u * 0x20000, 0x20000);
    error = ErrorOf([&] { Build(kScheme, bbtest::Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Partition End Address exceeds device size.");
}

}  // namespace
