// "BBM VRAX" (75) in whole jobs: partitions skipped per socket, the block
// heads with their distances and CRC, the CRC-protected tables on each
// socket's top good blocks with their spare codes, the tables read back at the
// next power-up (as the writer stores them), and the settings it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ecc/Crc32Word.h"
#include "ecc/Hamming512.h"
#include "base/ByteOrder.h"
#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using test::operator+;
using test::QmpPartitions;

constexpr uint32_t kScheme = 75;
constexpr uint32_t kTop = test::SchemeJobTest::DEV_BLOCKS - 1;
constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;
constexpr uint32_t kVersion = 0x01020304;
constexpr uint32_t kTotal = 30;

// Partition 1: 0..9 (8 blocks), 2: 10..39 (20, the block head's), 3: 40..59 (10, the second head).
test::Settings Layout() {
    return QmpPartitions({{0, 9, 8}, {10, 39, 20}, {40, 59, 10}}) +
           test::Settings{{"VRAX: SwVersion", kVersion}, {"VRAX: TotalBlocks", kTotal}, {"bad block detection", 2},
                        // Generated pages carry sector 0's ECC where the image check looks for a mark.
                        {"Check BB Marker In DataFile", 0}};
}

// Per 512-byte sector: the Hamming code of its word-reversed bytes, "QJH", LP16/LP17.
void ExpectSpareCodes(const Bytes& page) {
    for (uint32_t s = 0; s < 4; ++s) {
        make_ecc_512(&page[512 * s]);
        const Bytes slice(page.begin() + kMain + 16 * s, page.begin() + kMain + 16 * s + 7);
        EXPECT_EQ(slice, (Bytes{ecc_gen[0], ecc_gen[1], ecc_gen[2], 'Q', 'J', 'H',
                                static_cast<uint8_t>(ecc_gen[2] & 3)}))
            << "sector " << s;
    }
}

// The table image of a socket, as on the flash: each word's bytes reversed, the CRC low byte first.
Bytes ExpectedTable(const Blocks& bad) {
    Bytes table(2048, 0xFF);
    for (uint32_t b : bad) table[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
    const uint32_t crc = ecc::crc32word(table.data(), 2044, ecc::WordOrder::BigEndian);
    for (size_t g = 0; g < table.size(); g += 4) std::swap(table[g], table[g + 3]), std::swap(table[g + 1], table[g + 2]);
    StoreLE32(&table[2044], crc);
    return table;
}

class VraxJobTest : public test::SchemeJobTest {
protected:
    void Start() {
        Begin(kScheme, Layout());
        SetImage(RandomImage(60));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    }
    int Road() { return EraseProgramVerify({{0, 60}, {kTop - 1, 2}}); }
    // The block head of DUT `dut` as programmed in physical block `block`.
    Bytes Head(int dut, uint32_t block) {
        Bytes head;
        for (uint32_t page = 0; page < PAGES; ++page) {
            const Bytes p = Flash(dut, block, page);
            head.insert(head.end(), p.begin(), p.begin() + kMain);
            if (page == 0 || page == PAGES - 1) ExpectSpareCodes(p);
        }
        return head;
    }
};

TEST_F(VraxJobTest, HeadsTablesAndImageOfEachSocketAndTheReadBack) {
    BadBlocks(0, {11});      // inside the first head's blocks
    BadBlocks(1, {kTop});    // a table block
    BadBlocks(2, {45, 50});  // partition 3
    Start();
    ASSERT_EQ(Road(), ALG_OK) << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());

    // Image blocks skipped inside their partitions; the head pages replace the image in the head blocks.
    EXPECT_EQ(Flash(0, 14, 0), ImagePage(13, 0));
    EXPECT_EQ(Flash(2, 51, 7), ImagePage(49, 7));
    EXPECT_EQ(Flash(3, 13, 0), ImagePage(13, 0));
    EXPECT_TRUE(Erased(3, 8, 0));
    EXPECT_TRUE(Erased(3, 30, 0));

    // DUT 3: every distance counts the blocks from block 10; DUT 0's head
    // moved past block 11, and so did every block after it.
    for (int dut : {3, 0}) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const uint32_t shift = dut == 0 ? 1 : 0;
        for (uint32_t copy : {10u, 12u}) {
            const uint32_t block = copy == 10 ? 10 : 12 + shift;
            const Bytes head = Head(dut, block);
            EXPECT_EQ(LoadLE32(&head[0]), kVersion);
            for (uint32_t j = 0; j < kTotal; ++j) {
                const uint32_t logical = 13 + j;
                const uint32_t phys = logical < 40 ? logical + shift : logical;  // partition 3 has its own start
                EXPECT_EQ(LoadLE32(&head[4 + 4 * j]), phys - 10) << j;
            }
            EXPECT_EQ(Bytes(head.begin() + 4 + 4 * kTotal, head.end() - 4), Bytes(131068 - 4 - 4 * kTotal, 0));
            EXPECT_EQ(LoadLE32(&head[131068]), ecc::crc32word(head.data(), 131068, ecc::WordOrder::LittleEndian));
        }
        // The second head, at partition 3's start, holds the same bytes.
        EXPECT_EQ(Head(dut, 40), Head(dut, 10));
    }

    const Blocks bad[4] = {{11}, {kTop}, {45, 50}, {}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("table of DUT " + std::to_string(dut));
        const uint32_t primary = dut == 1 ? kTop - 1 : kTop;
        for (uint32_t block : {primary, primary - 1}) {
            const Bytes page = Flash(dut, block, 0);
            EXPECT_EQ(Bytes(page.begin(), page.begin() + kMain), ExpectedTable(bad[dut]));
            EXPECT_EQ(Bytes(page.begin() + kMain + 8, page.begin() + kMain + 13),
                      (Bytes{static_cast<uint8_t>(block == primary ? 'B' : '1'), static_cast<uint8_t>(block == primary ? 'b' : 't'),
                             static_cast<uint8_t>(block == primary ? 't' : 'b'), static_cast<uint8_t>(block == primary ? '0' : 'B'), 0x01}));
            ExpectSpareCodes(page);
            EXPECT_EQ(Flash(dut, block, 1), ImagePage(kTop, 1));
        }
    }

    // The next power-up takes the bad blocks from the tables as the writer
    // stored them: a block added to DUT 3's primary table counts there.
    Bytes page = Flash(3, kTop, 0);
    page[(300 / 4) ^ 3] &= static_cast<uint8_t>(~(3u << (2 * (300 % 4))));
    WriteFlash(3, kTop, 0, page);
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram"));
    EXPECT_EQ(ListedBad(3), (Blocks{300}));
    EXPECT_EQ(ListedBad(2), (Blocks{45, 50}));
    EXPECT_EQ(ListedBad(1), (Blocks{kTop}));
    EXPECT_EQ(ListedBad(0), (Blocks{11}));
}

TEST_F(VraxJobTest, AFreshDeviceAmongProgrammedOnesFails) {
    Start();
    ASSERT_EQ(Road(), ALG_OK) << LastErrorText();
    for (uint32_t block : {kTop - 1, kTop}) WriteFlash(2, block, 0, Bytes(PAGE_BYTES, 0xFF));
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(Host().SocketFailures()[0].address, 0x4242u);
}

TEST_F(VraxJobTest, ASocketShortOfBlocksInAPartitionFailsAlone) {
    BadBlocks(1, {1, 2, 3});
    Start();
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Not enough blocks in partition 0 on SKT 3"));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    ASSERT_EQ(Road(), ALG_OK) << LastErrorText();
    EXPECT_EQ(Flash(0, 7, 0), ImagePage(7, 0));
}

// Two used partitions with the default head partition 2: no partition
// follows the head's, so there is one block head; blocks 0 and 1 keep
// partition 1's image.
TEST_F(VraxJobTest, TwoPartitionsWithTheDefaultHeadPartitionHaveOneHead) {
    BadBlocks(0, {11});
    BadBlocks(2, {1});
    const test::Settings settings = Layout() + QmpPartitions({{0, 9, 8}, {10, 39, 20}});
    test::Settings two = settings;
    two.erase("VRAX: BlockHeadStartPartition");
    Begin(kScheme, two);
    SetImage(RandomImage(40));
    ASSERT_EQ(SchemeJobTest::Road({{0, 8}, {10, 20}, {kTop - 1, 2}}), "") << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const uint32_t shift = dut == 0 ? 1 : 0;
        BlockPlacement placement = SkipPlacement(dut, 8);
        for (uint32_t l = 13; l < 30; ++l) placement[l] = l + shift;
        PageMap generated;
        const uint32_t primary = kTop;
        for (uint32_t block : {primary, primary - 1}) generated[{block, 0}] = Flash(dut, block, 0);
        for (uint32_t head : {10u, 11u + shift, 12u + shift})
            for (uint32_t page = 0; page < PAGES; ++page) generated[{head, page}] = Flash(dut, head, page);
        ExpectFlash(dut, placement, generated);
        const Bytes head = Head(dut, 10);
        EXPECT_EQ(LoadLE32(&head[0]), kVersion);
        EXPECT_EQ(LoadLE32(&head[4]), 13 + shift - 10);
        EXPECT_EQ(Head(dut, 12 + shift), head);
        const Bytes table = Flash(dut, kTop, 0);
        EXPECT_EQ(Bytes(table.begin(), table.begin() + kMain),
                  ExpectedTable(dut == 0 ? Blocks{11} : dut == 2 ? Blocks{1} : Blocks{}));
    }
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram"));
    EXPECT_EQ(ListedBad(0), Blocks{11});
    EXPECT_EQ(ListedBad(2), Blocks{1});
    EXPECT_EQ(ListedBad(3), Blocks{});
}

// The same two partitions with partition 1 from block 2: the second head's
// wrapped blocks 0 and 1 hold no partition data, and the job is refused
// before anything is programmed.
TEST_F(VraxJobTest, ASecondHeadThatWouldWrapOntoBlocksOutsideThePartitionsIsRefused) {
    test::Settings settings = Layout() + QmpPartitions({{2, 9, 6}, {10, 39, 20}});
    settings.erase("VRAX: BlockHeadStartPartition");
    Begin(kScheme, settings);
    SetImage(RandomImage(40));
    const std::string road = SchemeJobTest::Road({{0, 8}, {10, 20}, {kTop - 1, 2}});
    EXPECT_NE(road.find("Initialize: error 553"), std::string::npos) << road;
    EXPECT_NE(road.find("\"VRAX: BlockHeadStartPartition\" 2"), std::string::npos) << road;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectFlash(dut, {});
}

// The settings the scheme needs on the 8-bit device: the data-file check
// off, "bad block detection" 2 in every job. A socket whose top two blocks
// are bad keeps its tables on the next good blocks down, and the next job
// finds them there.
TEST_F(VraxJobTest, OnTheEightBitDeviceEveryJobReadsTheTablesWhereTheyAre) {
    UseDevice("X8_2048_64");
    BadBlocks(1, {kTop, kTop - 1});
    BadBlocks(2, {45});
    Begin(kScheme, Layout());
    SetImage(DeviceImage(60));
    ASSERT_EQ(SchemeJobTest::Road({{0, 60}, {kTop - 1, 2}}), "") << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());
    const Blocks bad[4] = {{}, {kTop - 1, kTop}, {45}, {}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const uint32_t primary = dut == 1 ? kTop - 2 : kTop;
        const Bytes page = Flash(dut, primary, 0);
        EXPECT_EQ(Bytes(page.begin(), page.begin() + kMain), ExpectedTable(bad[dut]));
        EXPECT_EQ(page[kMain + 8], 'B');
        EXPECT_EQ(Flash(dut, primary - 1, 0)[kMain + 8], '1');
        EXPECT_EQ(Flash(dut, 14, 0), ImagePage(14, 0));
    }
    EXPECT_EQ(Flash(2, 50, 0), ImagePage(49, 0));
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram"));
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << dut;
}

TEST_F(VraxJobTest, BlockHeadSettingsThatDoNotFitAreRefused) {
    struct Case {
        const char* name;
        test::Settings settings;
    };
    const Case cases[] = {
        {"distances past the CRC word", {{"VRAX: TotalBlocks", 32767}}},
        {"distances past the device", {{"VRAX: TotalBlocks", 1012}}},
        {"head partition unused", {{"VRAX: BlockHeadStartPartition", 4}}},
        {"head partition 0", {{"VRAX: BlockHeadStartPartition", 0}}},
    };
    for (const Case& c : cases) {
        Begin(kScheme, Layout() + c.settings);
        SetImage(RandomImage(4));
        auto error = InitializeError();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE) << c.name;
        EXPECT_NE(std::string(error->what()).find("VRAX:"), std::string::npos) << c.name << ": " << error->what();
    }
    Begin(kScheme, Layout() + test::Settings{{"VRAX: TotalBlocks", 1011}});
    SetImage(RandomImage(4));
    EXPECT_FALSE(InitializeError());
}

}  // namespace
