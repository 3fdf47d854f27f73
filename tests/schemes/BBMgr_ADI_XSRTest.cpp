// "XSR with ADI solution" (172): whole jobs on the simulated programmer (the
// boot area skipping its bad blocks, the XSR area replaced from the RBA, six
// control blocks and their pages with the ADI sector code per socket), the
// boot-area limit, and the checks of the layout.
#include <gtest/gtest.h>

#include "SamsungPcbPages.h"
#include "ecc/XsrSectorEcc.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using namespace pcbtest;
using test::operator+;
using test::Settings;
using Blocks = std::vector<uint32_t>;

constexpr uint32_t kAdi = 172;
constexpr uint32_t kRba = 1000, kRbaSize = 24, kUnlocked = 20, kDev = 1024, kBoot = 3;
constexpr uint32_t kData = kDev - kRbaSize;  // = kRba: the control blocks are logical 1000 .. 1005

Settings AdiSettings() {
    return {{"Unlocked area: Start block", kUnlocked}, {"RBA area: Start block", kRba},
            {"RBA area: Number of blocks", kRbaSize},  {"BootCode SizeBlock", kBoot},
            {"Partition Table Format start size", 0},
            {"Partition 1 ID", 0xA}, {"Partition 1 Attribute", 1}, {"Partition 1 Start", 8}, {"Partition 1 Length", 12},
            {"Partition 2 ID", 0xB}, {"Partition 2 Attribute", 2}, {"Partition 2 Start", 20}, {"Partition 2 Length", 980}};
}
const std::vector<Record> kRecords = {{0xA, 1, 8, 12}, {0xB, 2, 20, 980}};

// A generated sector on x16: the spare written low byte first (0xFE at 5, the
// 16-bit ADI code of the unswapped sector at 8-10), then swapped with the page.
void PutCoded(LargePage& page, int s, const Bytes& sector) {
    Bytes chunk = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    xsr::AdiSectorEcc(sector.data(), chunk.data() + 8, 2);
    page.sector[s] = Swapped(sector);
    page.chunk[s] = Swapped(chunk);
}

class AdiJobTest : public PcbJobTest {
protected:
    static constexpr uint32_t kImageBlocks = 16;

    void Run(bool read) {
        Begin(kAdi, AdiSettings());
        SetImage(RandomImage(kImageBlocks));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
        const std::vector<BlockRun> reads = read ? std::vector<BlockRun>{{0, kBoot}, {8, 8}} : std::vector<BlockRun>{};
        ASSERT_EQ(Road({{0, kImageBlocks}, {kData, 6}}, reads), ALG_OK) << LastErrorText();
    }

    void ExpectSocket(int dut, const Blocks& bad) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Replacement r = Replace(bad, kRba, kUnlocked, kDev, 4, 2, 8);
        // The boot loader on the first good blocks of the boot area, the rest of it unprogrammed.
        uint32_t phys = 0;
        for (uint32_t l = 0; l < kBoot; ++l, ++phys) {
            while (std::find(bad.begin(), bad.end(), phys) != bad.end()) ++phys;
            ASSERT_EQ(Flash(dut, phys, 0), ImagePage(l, 0)) << l;
        }
        for (; phys < 8; ++phys)
            if (std::find(bad.begin(), bad.end(), phys) == bad.end()) {
                EXPECT_TRUE(Erased(dut, phys, 0)) << phys;
            }
        for (uint32_t l = 8; l < kImageBlocks; ++l)
            for (uint32_t p : {0u, 63u}) ASSERT_EQ(Flash(dut, r.Of(l), p), ImagePage(l, p)) << l;
        for (uint32_t b : bad) EXPECT_TRUE(Untouched(dut, b)) << b;

        LargePage unlocked_header, unlocked_map, locked_header, locked_map;
        for (int s = 0; s < 4; ++s) {
            const bool low = s < 2;
            if (low) PutCoded(unlocked_header, s, HeaderSector("ULOCKPCH", r.pcb[3]));
            PutCoded(unlocked_map, s, low ? MapSector(r.unlocked_map, kRba) : MapSector({}, kRba));
            PutCoded(locked_header, s,
                     low ? HeaderSector("LOCKPCHD", r.pcb[5]) : PartitionSector("XSRPARTI", 0x00010000, kRecords));
            PutCoded(locked_map, s, low ? MapSector(r.locked_map, kRba) : MapSector({}, kRba));
        }
        EXPECT_EQ(Flash(dut, r.pcb[2], 0), unlocked_header.Build());
        EXPECT_EQ(Flash(dut, r.pcb[2], 1), unlocked_map.Build());
        EXPECT_EQ(Flash(dut, r.pcb[4], 0), locked_header.Build());
        EXPECT_EQ(Flash(dut, r.pcb[4], 1), locked_map.Build());
        const Bytes blank(PAGE_BYTES, 0xFF);
        for (uint32_t d : {0u, 1u, 3u, 5u}) EXPECT_EQ(Flash(dut, r.pcb[d], 0), blank) << d;
    }
};

TEST_F(AdiJobTest, BootAreaSkipsXsrAreaIsReplacedAndEachSocketGetsItsControlPages) {
    // DUT 1: boot blocks 2 and 5 (two of the five spare), locked 9, unlocked
    // 25, the RBA's first and the device's top block; DUT 3: one inside the RBA.
    const Blocks bad1 = {2, 5, 9, 25, 1000, 1023}, bad3 = {1002};
    BadBlocks(1, bad1);
    BadBlocks(3, bad3);
    Run(true);
    ExpectSocket(0, {});
    ExpectSocket(1, bad1);
    ExpectSocket(2, {});
    ExpectSocket(3, bad3);
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_F(AdiJobTest, TooManyBootAreaBadBlocksFailThatSocketAlone) {
    BadBlocks(2, {1, 2, 3, 4, 5, 6});  // six bad, 8 - 3 = 5 to spare: one block of padding short
    BadBlocks(0, {4, 5, 6, 7});        // four: passes
    Run(false);
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(EventLines("There are too many").at(0),
              "There are too many bad blocks in BootLoader Area on the device need:1 blocks of padding on DUT2 \n");
    ExpectSocket(0, {4, 5, 6, 7});
    ExpectSocket(1, {});
    ExpectSocket(3, {});
}

class AdiTest : public bbtest::SchemeFixture {
protected:
    void Settle(const Settings& settings) {
        for (const auto& [name, value] : settings) Setting(name, value);
    }
};

TEST_F(AdiTest, RefusesLayoutsItCannotBuild) {
    const struct {
        const char* name;
        Settings change;
        const char* message;
    } cases[] = {
        {"RBA beyond the device", {{"RBA area: Start block", 1001}}, "RBA area exceeds device size."},
        {"unlocked area in the boot area", {{"Unlocked area: Start block", 7}}, "Start of second partition is below UBA start"},
        {"unlocked area at the RBA", {{"Unlocked area: Start block", 1000}}, "Start of second partition overlaps with RBA area"},
        {"boot loader over the XSR area", {{"BootCode SizeBlock", 8}}, "bootloader block size overlaps with XSR area"},
        {"image area beyond the RBA start", {{"RBA area: Start block", 990}, {"RBA area: Number of blocks", 20}},
         "Image blks minus RBA area: Number of blocks must lie between block 8 and the RBA start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settle(AdiSettings() + c.change);
        const auto error = ErrorOf([&] { Build(kAdi); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 553u);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
    Settle(AdiSettings() + Settings{{"Unlocked area: Start block", 8}});
    EXPECT_FALSE(ErrorOf([&] { Build(kAdi); }));
}

TEST_F(AdiTest, ProgramListLeavesTheUnusedBootBlocksAndTheRestOfTheRbaOut) {
    Settle(AdiSettings() + Settings{{"BootCode SizeBlock", 0}});
    Build(kAdi);
    const Blocks program = ProgramList();
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(std::count(program.begin(), program.end(), b), 0) << b;
    for (uint32_t b = kData; b < kData + 6; ++b) EXPECT_EQ(std::count(program.begin(), program.end(), b), 1) << b;
    EXPECT_EQ(std::count(program.begin(), program.end(), kData + 6), 0);
    EXPECT_EQ(std::count(program.begin(), program.end(), 8u), 1);
}

TEST_F(AdiTest, X8LargePagesUseTheEightBitCode) {
    Settle(AdiSettings());
    Build(kAdi, bbtest::Geometry::X8LargePage());
    ReportBadBlocks({});
    const Bytes page = PageBytes(0, kData + 2, 0);
    Bytes chunk = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes header = HeaderSector("ULOCKPCH", kRba + 3);
    xsr::AdiSectorEcc(header.data(), chunk.data() + 8, 1);
    EXPECT_EQ(bbtest::Slice(page, 0, 512), header);
    EXPECT_EQ(bbtest::Slice(page, 2048, 16), chunk);
    EXPECT_EQ(bbtest::Slice(page, 2064, 16), chunk);
}

}  // namespace
