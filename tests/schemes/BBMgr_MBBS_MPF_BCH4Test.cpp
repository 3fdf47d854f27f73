// "Multi bad block scheme multi partition style" with the BCH-protected
// bad-block table (249) in jobs on the simulated programmer: each socket's
// primary and mirror table pages field by field with their 4-bit BCH codes,
// the tables read back at the next power-up (a table whose code fails is not
// trusted), the boot-loader groups, and the must-be-good blocks.
#include <gtest/gtest.h>

#include <string>

#include "ecc/BchM13T4.h"
#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;

constexpr uint32_t kBch4 = 249;
constexpr uint32_t kMain = 2048;
constexpr uint32_t kLast = 1023;

test::Settings Layout() {
    // Partition 0: the boot loader, 6 blocks in groups of 3; partition 1: 10 blocks of data in 14.
    return {{"ALG_MBBS: Partition 0 Start", 0},  {"ALG_MBBS: Partition 0 Length", 6},
            {"ALG_MBBS: Partition 0 Size", 6},   {"ALG_MBBS: Partition 1 Start", 6},
            {"ALG_MBBS: Partition 1 Length", 10}, {"ALG_MBBS: Partition 1 Size", 14},
            {"bad block detection", 2}};
}

// The table page as the scheme builds it, from the bytes on flash: x16 words
// swapped back, each sector's parity moved behind the main area.
Bytes LogicalTable(const Bytes& flash) {
    Bytes phys = flash;
    for (size_t j = 0; j + 1 < phys.size(); j += 2) std::swap(phys[j], phys[j + 1]);
    Bytes logic(phys.size(), 0xFF);
    for (int s = 0; s < 4; ++s) {
        std::copy_n(phys.begin() + 520 * s, 512, logic.begin() + 512 * s);
        std::copy_n(phys.begin() + 520 * s + 512, 8, logic.begin() + kMain + 8 * s);
    }
    std::copy(phys.begin() + 2080, phys.end(), logic.begin() + kMain + 32);
    return logic;
}

Bytes FlashTable(const Bytes& logic) {
    Bytes phys(logic.size(), 0xFF);
    for (int s = 0; s < 4; ++s) {
        std::copy_n(logic.begin() + 512 * s, 512, phys.begin() + 520 * s);
        std::copy_n(logic.begin() + kMain + 8 * s, 8, phys.begin() + 520 * s + 512);
    }
    std::copy(logic.begin() + kMain + 32, logic.end(), phys.begin() + 2080);
    for (size_t j = 0; j + 1 < phys.size(); j += 2) std::swap(phys[j], phys[j + 1]);
    return phys;
}

void MarkBad(Bytes& logic, uint32_t block) {
    static const uint8_t kMask[4] = {0xFC, 0xF3, 0xCF, 0x3F};
    logic[block / 4] &= kMask[block % 4];
}

void StoreParities(Bytes& logic) {
    for (int s = 0; s < 4; ++s) BCH_4bits_m13(logic.data() + 512 * s, logic.data() + kMain + 8 * s, 512, 8);
}

class Bch4Test : public test::SchemeJobTest {
protected:
    void Start(const test::Settings& extra = {}) {
        test::Settings settings = Layout();
        for (const auto& [name, value] : extra) settings[name] = value;
        Begin(kBch4, settings);
        SetImage(RandomImage(16));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    }
    void ProgramAll() { ASSERT_EQ(EraseProgramVerify({{0, 16}, {1022, 2}}), ALG_OK) << LastErrorText(); }

    // Page 0 of `block` on DUT `dut` is a table with `signature`, version
    // `version`, exactly `bad` marked, and its codes.
    void ExpectTable(int dut, uint32_t block, const char* signature, uint8_t version, const Blocks& bad) {
        SCOPED_TRACE("DUT " + std::to_string(dut) + " block " + std::to_string(block));
        const Bytes logic = LogicalTable(Flash(dut, block, 0));
        Bytes map(kMain, 0xFF);
        for (uint32_t b : bad) MarkBad(map, b);
        EXPECT_EQ(Bytes(logic.begin(), logic.begin() + kMain), map);
        Bytes expected = logic;
        StoreParities(expected);
        EXPECT_EQ(Bytes(logic.begin() + kMain, logic.begin() + kMain + 32),
                  Bytes(expected.begin() + kMain, expected.begin() + kMain + 32));
        EXPECT_EQ(Bytes(logic.begin() + kMain + 32, logic.begin() + kMain + 56), Bytes(24, 0xFF));
        EXPECT_EQ(std::string(logic.begin() + kMain + 56, logic.begin() + kMain + 60), signature);
        EXPECT_EQ(logic[kMain + 60], version);
        EXPECT_EQ(Bytes(logic.begin() + kMain + 61, logic.end()), Bytes(3, 0xFF));
        EXPECT_TRUE(Erased(dut, block, 1));
    }
};

TEST_F(Bch4Test, PrimaryAndMirrorTablesOfEachSocket) {
    BadBlocks(1, {8, kLast});
    BadBlocks(3, {7});
    Start();
    ProgramAll();
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut : {0, 2}) {
        ExpectTable(dut, kLast, "Bbt0", 0xFF, {});
        ExpectTable(dut, kLast - 1, "1tbB", 0xFF, {});
    }
    // DUT 1's last block is bad: the primary goes one block down, the mirror one more.
    ExpectTable(1, kLast - 1, "Bbt0", 0xFF, {8, kLast});
    ExpectTable(1, kLast - 2, "1tbB", 0xFF, {8, kLast});
    ExpectTable(3, kLast, "Bbt0", 0xFF, {7});
    // Partition 1 skips inside itself.
    EXPECT_EQ(Flash(1, 9, 0), ImagePage(8, 0));
    EXPECT_EQ(Flash(3, 8, 0), ImagePage(7, 0));
    EXPECT_EQ(Flash(3, 16, 63), ImagePage(15, 63));
}

TEST_F(Bch4Test, TablesReadBackAtTheNextPowerUp) {
    BadBlocks(1, {8});
    Start();
    ProgramAll();
    // DUT 2's table names block 30 bad, which carries no mark: a trusted table wins over the marks.
    for (uint32_t block : {kLast, kLast - 1}) {
        Bytes logic = LogicalTable(Flash(2, block, 0));
        MarkBad(logic, 30);
        StoreParities(logic);
        WriteFlash(2, block, 0, FlashTable(logic));
    }
    const size_t lines = Host().EventLog().size();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    const std::vector<std::string> log(Host().EventLog().begin() + lines, Host().EventLog().end());
    EXPECT_FALSE(test::AnyContains(log, "As error met"));
    EXPECT_EQ(ListedBad(1), (Blocks{8}));
    EXPECT_EQ(ListedBad(2), (Blocks{30}));
    EXPECT_EQ(ListedBad(0), Blocks{});
    // The tables are kept and written again one version higher.
    ASSERT_EQ(EraseProgramVerify({{1022, 2}}), ALG_OK) << LastErrorText();
    ExpectTable(2, kLast, "Bbt0", 0x00, {30});
    ExpectTable(1, kLast, "Bbt0", 0x00, {8});
}

TEST_F(Bch4Test, TableWhoseCodeFailsIsNotTrusted) {
    BadBlocks(1, {8});
    Start();
    ProgramAll();
    // Signature intact, block 30 marked, parity left as it was: not a table.
    for (uint32_t block : {kLast, kLast - 1}) {
        Bytes logic = LogicalTable(Flash(2, block, 0));
        MarkBad(logic, 30);
        WriteFlash(2, block, 0, FlashTable(logic));
    }
    const size_t lines = Host().EventLog().size();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    // Without a table on every socket the factory marks decide.
    const std::vector<std::string> log(Host().EventLog().begin() + lines, Host().EventLog().end());
    EXPECT_TRUE(test::Contains(log, "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(ListedBad(2), Blocks{});
    EXPECT_EQ(ListedBad(1), (Blocks{8}));
    ASSERT_EQ(EraseProgramVerify({{1022, 2}}), ALG_OK) << LastErrorText();
    ExpectTable(2, kLast, "Bbt0", 0xFF, {});
    ExpectTable(1, kLast, "Bbt0", 0x00, {8});
}

TEST_F(Bch4Test, InitVersionIsWrittenIntoEveryTable) {
    Start({{"MBBS BCH4: BB-Table Init Version", 5}});
    ProgramAll();
    ExpectTable(0, kLast, "Bbt0", 5, {});
    ExpectTable(3, kLast - 1, "1tbB", 5, {});
}

TEST_F(Bch4Test, BootLoaderGroupsNeedOneGoodBlockEach) {
    BadBlocks(0, {1, 2});      // group 0 .. 2 keeps block 0
    BadBlocks(2, {3, 4, 5});   // group 3 .. 5 has none left
    Start();
    ProgramAll();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x04);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Not enough blocks in partition 0 on SKT 2 \n"));
    EXPECT_EQ(Flash(0, 0, 0), ImagePage(0, 0));
    EXPECT_TRUE(Erased(0, 1, 5));  // left out: only its factory mark is there
    EXPECT_EQ(Flash(0, 3, 0), ImagePage(3, 0));
}

TEST_F(Bch4Test, MustBeGoodBlocksFailTheirSocketsInOneReport) {
    BadBlocks(0, {4});
    BadBlocks(2, {4, 9});
    Start({{"Good Block 0 number", 4}, {"Good Block 1 number", 2000}});
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x05);
    EXPECT_EQ(Host().SocketFailures()[0].data, 0xFF);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "0. block 4 must be good"));
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Dut 0 found bad block at 4"));
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Dut 2 found bad block at 4"));
}

struct RefusedCase {
    const char* name;
    test::Settings extra;
    const char* message;
};

class Bch4RefusedTest : public Bch4Test, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Bch4RefusedTest, RefusesTheSettings) {
    test::Settings settings = Layout();
    for (const auto& [name, value] : GetParam().extra) settings[name] = value;
    Begin(kBch4, settings);
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553);
    EXPECT_EQ(error->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bch4RefusedTest,
    ::testing::Values(
        RefusedCase{"GroupNotDividingTheBootLoader", {{"MBBS BCH4: Blocks Group for U-Boot", 4}},
                    "U-Boot Size must be multiple of Blocks Group."},
        RefusedCase{"EmptyGroup", {{"MBBS BCH4: Blocks Group for U-Boot", 0}},
                    "U-Boot Size must be multiple of Blocks Group."},
        RefusedCase{"LocationBeyondTheDevice", {{"BB-Table location", 1024}},
                    "BB-Table location or reserved block number error."},
        RefusedCase{"OneReservedBlock", {{"BB-Table reserved block number", 1}},
                    "BB-Table location or reserved block number error."},
        RefusedCase{"Overlap", {{"ALG_MBBS: Partition 1 Start", 5}}, "Partition overlap."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
