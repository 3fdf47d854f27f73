/*
 * Drives the simulated FPGA through its registers and checks both what the devices saw and what
 * the registers returned. The first tests issue single cycles on the gang and single-socket ports
 * and vary enable masks, chip enable wiring, device faults, supplies and block RAM areas. The
 * later ones do the same work twice, once with runs served in one call and once access by access,
 * and require equal results, time, access counts and anomalies. Changes to config take effect only
 * through a new Build, since SetUp has already built the default FPGA.
 */
#include <algorithm>

#include "FpgaFixture.h"
#include "base/ByteOrder.h"

namespace simtest {
namespace {

TEST_F(FpgaTest, CommandAddressAndDataCyclesReachEveryEnabledDevice) {
    LogAll();
    Command(0x80);
    // The rows differ in both bytes, so a DUT that received its neighbour's address, or the two
    // row cycles in the wrong order, would show in the log.
    const uint32_t rows[4] = {0x0105, 0x0206, 0x0307, 0x0408};
    PageAddress(rows);
    Data(0x1234);
    Data(0x00FF);
    Command(0x10);
    for (int i = 0; i < 4; ++i) {
        std::vector<NandCycle> expected = {Cmd(0x80), Adr(0x00), Adr(0x00), Adr(static_cast<uint16_t>(5 + i)),
                                           Adr(static_cast<uint16_t>(1 + i)), Din(0x1234), Din(0x00FF), Cmd(0x10)};
        EXPECT_EQ(Dev(i).CycleLog(), expected) << "DUT " << i << ": " << FormatCycles(Dev(i).CycleLog());
    }
    // The wait lets the program started by 0x10 finish before the array is inspected. Row 0x0307
    // is 775, which is page 7 of block 12, and index 1 is the second word sent.
    WaitUs(200);
    EXPECT_EQ(Dev(2).PageWords(0x0307 / 64, 0x0307 % 64)[1], 0x00FF);
    ExpectQuiet();
}

TEST_F(FpgaTest, DutsNotEnabledOrNotActiveSeeNothingAndReadNoMismatch) {
    LogAll();
    // Taking part needs both bits: 0x0B enables DUTs 0, 1 and 3, and 0x7000 makes 0, 1 and 2
    // active, which leaves 0 and 1. Comparing with 0x0000 makes each participant mismatch, so the
    // result shows exactly who was read.
    W16(DUT_ENABLE, 0x0B);                                 // DUT 2 not enabled
    regs->Set(DUT_CTRL, 0x7000);                           // DUT 3 not active
    Command(0x90);
    Address(0x00);
    EXPECT_EQ(GangRead(0x0000), 0x03) << "only DUTs 0 and 1 take part";
    EXPECT_TRUE(Dev(2).CycleLog().empty());
    EXPECT_TRUE(Dev(3).CycleLog().empty());
    // The three cycles are the command, the address and the data-out of the gang read.
    EXPECT_EQ(Dev(0).CycleLog().size(), 3u);
}

TEST_F(FpgaTest, MismatchBitsFollowTheCompareMaskAndDataRegistersLatch) {
    config.duts[2].faults.id = std::vector<uint16_t>{0x00EC, 0x00AA};
    Build();
    Command(0x90);
    Address(0x00);
    EXPECT_EQ(GangRead(0x00EC), 0);
    EXPECT_EQ(GangRead(0x00B1), 0x04) << "DUT 2 answers 0xAA";
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(R16(DUT_DATA0 + 2 * i), i == 2 ? 0x00AA : 0x00B1);
    // Repeating the command and address restarts the ID sequence. The plain port read then
    // consumes the first ID word, so the masked compare below meets the second, where DUT 2
    // differs.
    Command(0x90);
    Address(0x00);
    R16(GANG_PORT);
    EXPECT_EQ(GangRead(0x00B1, 0x001B), 0) << "0xB1 ^ 0xAA = 0x1B is masked out";
    ExpectQuiet();
}

TEST_F(FpgaTest, StatusPollReportsTheBusyDuts) {
    Command(0xFF);
    // Ready bit 0x40 compared alone: busy DUTs differ.
    Command(0x70);
    // Inverting 0x40 masks all other bits, so a mismatch bit here means busy and nothing else. All
    // four devices are still in the reset started by 0xFF; after 5 us they are ready.
    EXPECT_EQ(GangRead(0x40, static_cast<uint16_t>(~0x40)), 0x0F);
    WaitUs(5);
    EXPECT_EQ(GangRead(0x40, static_cast<uint16_t>(~0x40)), 0x00);
    // The status check: 0xC0 under the mask NOT(0x40 | 0x81).
    EXPECT_EQ(GangRead(0xC0, static_cast<uint16_t>(~0xC1)), 0x00);
    ExpectQuiet();
}

TEST_F(FpgaTest, PerDutDataWritesGiveEachDutItsOwnWord) {
    Command(0x80);
    const uint32_t rows[4] = {64, 64, 64, 64};
    PageAddress(rows);
    const uint16_t words[4] = {0x1111, 0x2222, 0x3333, 0x4444};
    for (uint32_t i = 0; i < 4; ++i) W16(DUT_ADDR0 + 2 * i, words[i]);
    // While the enable register is 0xFFFF the data cycle takes each DUT's word from its DUT_ADDR
    // register, so the 0 passed to Data is not what gets programmed. The mask returns to 0x000F
    // before 0x10 is sent.
    W16(DUT_ENABLE, 0xFFFF);
    Data(0);
    W16(DUT_ENABLE, 0x000F);
    for (uint32_t i = 0; i < 4; ++i) W16(DUT_ADDR0 + 2 * i, 0);
    Command(0x10);
    WaitUs(200);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Dev(i).PageWords(1, 0)[0], words[i]);
    ExpectQuiet();
}

TEST_F(FpgaTest, SingleSocketPortReadsTheSelectedDut) {
    std::vector<uint16_t> page(1056, 0xFFFF);
    for (int i = 0; i < 4; ++i) {
        page[0] = static_cast<uint16_t>(0xA000 + i);
        Dev(i).SetPageWords(0, 0, page);
    }
    Command(0x00);
    const uint32_t rows[4] = {0, 0, 0, 0};
    PageAddress(rows);
    Command(0x30);
    WaitUs(25);
    // Bits 8 and up select the socket, and 0x4000 is the active bit of DUT 2. The read also
    // latches into that DUT's own data register, at DUT_DATA0 + 2 * 2.
    regs->Set(DUT_CTRL, 0x4000 | 2 << 8);  // single socket: DUT 2
    EXPECT_EQ(R16(SINGLE_PORT), 0xA002);
    EXPECT_EQ(R16(DUT_DATA0 + 4), 0xA002);
    ExpectQuiet();
}

TEST_F(FpgaTest, ChipEnableComesFromTheHostPinOrTheLegacyBits) {
    nand->HostPinSet(8, 1);
    Command(0xFF);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Dev(i).AnomalyCount(), 1u) << "command with CE high";
    for (int i = 0; i < 4; ++i) Dev(i).ClearAnomalies();

    // Legacy wiring: CE per DUT in NAND control bits 0-3 (set = high), CLE 164, ALE 165.
    nand->HostNandPinsSet(166, 167, 165, 164);
    W16(ADDR_MODE, 0x0010);
    // 0x0A sets bits 1 and 3, holding those two DUTs high. DUTs 0 and 2 accept the command
    // although host pin 8 is still high, which shows that the pin no longer decides.
    W32(NAND_CTRL, 0x0A);  // CE low on DUTs 0 and 2
    LogAll();
    W32(NAND_CTRL, 0x0A | 0x10);
    W16(GANG_PORT, 0x70);
    W32(NAND_CTRL, 0x0A);
    EXPECT_EQ(Dev(0).CycleLog(), std::vector<NandCycle>{Cmd(0x70)});
    EXPECT_EQ(Dev(2).CycleLog(), std::vector<NandCycle>{Cmd(0x70)});
    EXPECT_TRUE(Dev(1).CycleLog().empty());
    // A command cycle seen with chip enable high is not logged as a cycle but counts as one
    // anomaly.
    EXPECT_EQ(Dev(1).AnomalyCount(), 1u);

    // Legacy data pins (pin control bit 6): the port drives the pins, no cycle.
    for (int i = 0; i < 4; ++i) Dev(i).ClearCycleLog();
    W32(PIN_CTRL, 0x40);
    W16(GANG_PORT, 0xFFFF);
    R16(GANG_PORT);
    EXPECT_TRUE(Dev(0).CycleLog().empty());
}

TEST_F(FpgaTest, ExtensionPinsGiveEachDutItsOwnChipEnable) {
    LogAll();
    nand->HostPinSet(8, 1);       // the common CE pin no longer counts
    // Bit 16 + i belongs to DUT i, so 0x00020000 raises DUT 1 alone.
    W32(EXT_PIN, 0x00020000);     // CE field bits 16-19: DUT 1 high
    W16(SKT_CTRL, 0x4000);        // extension pins on
    Command(0x70);
    EXPECT_EQ(Dev(0).CycleLog(), std::vector<NandCycle>{Cmd(0x70)});
    EXPECT_TRUE(Dev(1).CycleLog().empty());
    EXPECT_EQ(Dev(1).AnomalyCount(), 1u);
}

TEST_F(FpgaTest, X8DevicesAnswerInTheLowByte) {
    for (auto& d : config.duts) {
        d.device.geometry = NandGeometry{2048, 64, 2048, 64, 8, 2, 3};
        d.device.id = {0xEC, 0xDA};
    }
    Build();
    Command(0x90);
    Address(0x00);
    // The first compare uses no mask and so also proves that the upper byte reads 0; the second
    // ignores that byte, and the data register is read to check it.
    EXPECT_EQ(GangRead(0x00EC), 0);
    EXPECT_EQ(R16(DUT_DATA0), 0x00EC);
    EXPECT_EQ(GangRead(0x00DA, 0xFF00), 0);
    EXPECT_EQ(R16(DUT_DATA0 + 6), 0x00DA);
    ExpectQuiet();
}

TEST_F(FpgaTest, AbsentDeviceFloatsHighAndIsNotReady) {
    config.duts[1].faults.absent = true;
    Build();
    Command(0x90);
    Address(0x00);
    // The undriven bus reads 0xFFFF, which differs from 0x00EC, so bit 1 is set. An expected value
    // of 0xFFFF would let an absent device pass as matching.
    EXPECT_EQ(GangRead(0x00EC), 0x02);
    EXPECT_EQ(R16(DUT_DATA0 + 2), 0xFFFF);
    ExpectQuiet();
}

TEST_F(FpgaTest, PowerFollowsSupplyA) {
    nand->HostSupplySet('A', 0);
    EXPECT_FALSE(Dev(0).Powered());
    // Supply C on its own must not bring the devices up; they return only when A is raised again.
    nand->HostSupplySet('C', 175);
    EXPECT_FALSE(Dev(0).Powered());
    nand->HostSupplySet('A', 180);
    EXPECT_TRUE(Dev(3).Powered());
}

TEST_F(FpgaTest, ProcessorAndSocketsAgreeOnTheActiveMask) {
    nand->SetSocketActive(1, false);
    // The active mask sits in the top four bits of DUT_CTRL. Clearing socket 1 turns 0xF into 0xD,
    // and the gang mask follows it without a processor write.
    EXPECT_EQ(regs->Get(DUT_CTRL) >> 12, 0xDu);
    EXPECT_EQ(nand->GangDuts(), 0x0D);
    nand->SetSocketActive(1, true);
    EXPECT_EQ(nand->GangDuts(), 0x0F);
}

TEST_F(FpgaTest, TimerCountsMicrosecondsAndWraps) {
    uint16_t a = HwReg16(TIMER_ADDR).Read();
    clock.AdvanceUs(1000);
    uint16_t b = HwReg16(TIMER_ADDR).Read();
    // The cast reduces the difference modulo 65536, so the check holds even if the counter wrapped
    // between the two reads.
    EXPECT_EQ(static_cast<uint16_t>(b - a), 1000);  // the read itself costs 200 ns
    // 65536 us is one full turn of the 16-bit counter, so the next reading equals the previous
    // one.
    clock.AdvanceUs(65536);
    EXPECT_EQ(HwReg16(TIMER_ADDR).Read(), static_cast<uint16_t>(b));
}

struct RamCase {
    const char* name;
    uint16_t version;
    uint8_t revision;
    uint32_t offset;
    bool answers;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RamCase; failures then print the case name instead of raw bytes.
void PrintTo(const RamCase& c, std::ostream* os) { *os << c.name; }

class BlockRamDecodeTest : public FpgaTest, public ::testing::WithParamInterface<RamCase> {};

TEST_P(BlockRamDecodeTest, AreasAnswerOnTheirKindsOnly) {
    Build(GetParam().version, GetParam().revision);
    W32(GetParam().offset, 0xA5C3u);
    uint32_t v = R32(GetParam().offset);
    if (GetParam().answers) {
        EXPECT_EQ(v, 0xA5C3u);
        EXPECT_TRUE(bus->Anomalies().empty()) << BusAnomalies();
    } else {
        // One anomaly comes from the write and one from the read. The value read is left
        // unchecked, as no block RAM stands behind the address.
        EXPECT_EQ(bus->Anomalies().size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BlockRamDecodeTest,
    ::testing::Values(RamCase{"StandardHasNoBlockRam", 0x0008, 0, BRAM, false},
                      RamCase{"TsopHasNoBlockRam", 0xF019, 0, BRAM, false},
                      RamCase{"AccelBram", 0xF111, 6, BRAM + 0x1FFC, true},
                      RamCase{"AccelBram3", 0xF110, 3, BRAM3, true},
                      RamCase{"AccelAddressSets", 0xF111, 6, SM_NAND_ADDR + 32, true},
                      RamCase{"AccelHasNoRecords", 0xF111, 6, ERR_REC, false},
                      RamCase{"F116Records", 0xF116, 1, ERR_REC + 4 * 254, true},
                      RamCase{"AccelHasNoQzRam", 0xF111, 6, BRAM_QZ, false},
                      RamCase{"QzRam", 0xF112, 3, BRAM_QZ + 0x47FC, true},
                      RamCase{"QzSecondHalf", 0xF112, 3, BRAM3_QZ, true},
                      RamCase{"QzAddressSets", 0xF112, 3, SM_NAND_ADDR, true},
                      RamCase{"QzHasNoAccelBram", 0xF112, 3, BRAM, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FpgaTest, StuckBlockRamBitReadsItsValue) {
    // The fault names a byte address, a bit and the value it is stuck at. Words are stored most
    // significant byte first, so byte 6 is bits 15 to 8 of the word at offset 4, and its bit 0
    // reads as 0x00000100.
    config.faults.bram_stuck_bits = {{BRAM + 6, 0, true}};
    Build();
    W32(BRAM + 4, 0);
    EXPECT_EQ(R32(BRAM + 4), 0x00000100u);
}

// A compare of block-RAM words served in one call must stop where the reads
// one by one stop (after the first word that differs), charge and count the
// same reads, and leave runs it cannot take (stuck bits, past the buffer) to
// the single reads.
TEST_F(FpgaTest, BlockRamCompareRunEqualsItsSingleReads) {
    // In StuckBit, offset + 9 is byte 1 of word 2. The pattern puts 9 * 7 + 1 = 0x40 there, bit 3
    // stuck at 1 makes it 0x48, and so two words match. PastTheArea starts 8 bytes before the end
    // of the area, so two words match and the third lies outside.
    struct Case {
        const char* name;
        uint32_t offset, count;
        uint32_t in_area;         // words of the run that lie in block RAM
        uint32_t differing_word;  // count: none written to differ
        bool stuck;               // a stuck bit in word 2
        uint32_t matched;
    };
    const Case cases[] = {{"AllMatch", BRAM, 64, 64, 64, false, 64},
                          {"FirstDiffers", BRAM, 64, 64, 0, false, 0},
                          {"LastDiffers", BRAM3, 64, 64, 63, false, 63},
                          {"StuckBit", BRAM, 64, 64, 64, true, 2},
                          {"PastTheArea", SM_NAND_ADDR + BlockRam::ADDR_AREA_SIZE - 8, 4, 2, 4, false, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> expect(4 * c.count);
        for (size_t k = 0; k < expect.size(); ++k) expect[k] = static_cast<uint8_t>(k * 7 + 1);
        uint32_t matched[2] = {};
        uint64_t ns[2] = {}, accesses[2] = {};
        size_t anomalies[2] = {};
        for (int single = 0; single < 2; ++single) {
            // Both passes start from a fresh configuration, a zero clock and a new FPGA, so any
            // difference between them comes from the access path alone.
            config = NandFpgaConfig();
            if (c.stuck) config.faults.bram_stuck_bits = {{c.offset + 9, 3, true}};
            clock.Set(0);
            Build();
            SingleAccessBus one_by_one(*bus);
            hw::Bus& b = single != 0 ? static_cast<hw::Bus&>(one_by_one) : *bus;
            // The words beyond the area are not written, so the anomalies counted later come from
            // the compare itself.
            for (uint32_t k = 0; k < c.in_area; ++k) b.Write(Addr(c.offset + 4 * k), LoadBE32(&expect[4 * k]), 4);
            if (c.differing_word < c.count) b.Write(Addr(c.offset + 4 * c.differing_word), 0xDEADBEEF, 4);
            // The counters are sampled after the writes, so that just the compare is measured.
            const uint64_t start_ns = clock.NowNs(), start_accesses = bus->Accesses();
            matched[single] = b.CompareRunBE(Addr(c.offset), expect.data(), c.count, 4);
            ns[single] = clock.NowNs() - start_ns;
            accesses[single] = bus->Accesses() - start_accesses;
            anomalies[single] = bus->Anomalies().size();
        }
        EXPECT_EQ(matched[0], c.matched) << c.name;
        EXPECT_EQ(matched[1], c.matched) << c.name;
        // The read that finds the difference counts as well: FirstDiffers costs one access,
        // LastDiffers 64. When all words match there is no such extra read, hence the limit at
        // count.
        EXPECT_EQ(accesses[0], std::min(c.matched + 1, c.count)) << c.name;
        EXPECT_EQ(accesses[1], accesses[0]) << c.name;
        EXPECT_EQ(ns[1], ns[0]) << c.name;
        EXPECT_EQ(anomalies[1], anomalies[0]) << c.name;
    }
}

TEST_F(FpgaTest, StuckRegisterBitComesFromTheConfiguration) {
    // Bit 0 of the third field is the one that reads 0 here: 0xFFFF written comes back as 0xFFFE.
    config.faults.stuck_registers = {{DUT_ADDR0 + 2, 0x0000, 0x0001}};
    Build();
    W16(DUT_ADDR0 + 2, 0xFFFF);
    EXPECT_EQ(R16(DUT_ADDR0 + 2), 0xFFFE);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

// Gang reads that the bus serves as one run (hw::ReadWhile) must show what
// the same reads one by one show: each value that ends a run, the reads done,
// the time and access count, the DUT data registers, device and bus anomalies.
// The page read is resumed after a status read (its first data-out cannot go
// in a run), DUT 0 differs in the last word, DUT 1 in word 5 and DUT 2 in
// words 700 and 704, DUT 3 is absent, and the last run reads past the page.
class GangReadRunTest : public FpgaTest {
protected:
    std::vector<std::string> Observe(bool single) {
        config = NandFpgaConfig();
        config.duts[3].faults.absent = true;
        config.single_cycles = single;
        clock.Set(0);
        Build();
        SingleAccessBus one_by_one(*bus);
        // This must follow Build, which installs the plain bus. The wrapper is a local object, so
        // the plain bus is installed again before returning; otherwise the hardware layer would
        // keep a pointer to a dead object.
        if (single) hw::InstallBus(&one_by_one);
        const uint32_t page_words = Dev(0).Geometry().PageWords();
        for (int i = 0; i < 3; ++i) {
            std::vector<uint16_t> words(page_words, 0xFFFF);
            if (i == 0) words[page_words - 1] = 0xFFFE;
            if (i == 1) words[5] = 0x7FFF;
            if (i == 2) words[700] = 0x0000;
            if (i == 2) words[704] = 0xFEFF;
            Dev(i).SetPageWords(1, 2, words);
        }
        // Row 66 is page 2 of block 1 at 64 pages per block, the page filled above.
        const uint32_t rows[4] = {66, 66, 66, 66};
        Command(0x00);
        PageAddress(rows);
        Command(0x30);
        WaitUs(30);
        Command(0x70);
        GangRead(0xC0, 0x3E);
        Command(0x00);
        // The status read left its own compare value and mask behind. With 0xFFFF expected, erased
        // words match and so does the absent DUT 3, so its bit does not end each run at once.
        W16(COMPARE, 0xFFFF);
        W16(AUX_PORT, 0);
        std::vector<std::string> seen;
        const HwReg16 port(Addr(GANG_PORT));
        auto run = [&](uint32_t max_reads) {
            uint32_t reads = 0;
            // The run goes on while the mismatch bits under 0xFF are 0, and ends at the first
            // other value or after max_reads reads.
            const uint16_t v = hw::ReadWhile<uint16_t>(port, 0xFF, 0, max_reads, reads);
            seen.push_back("value " + std::to_string(v) + " after " + std::to_string(reads));
            return reads;
        };
        // Each pass resumes where the last one stopped. The first reads words 0 to 5 and ends on
        // DUT 1's difference; the cap of 300 also makes runs end with no mismatch at all.
        for (uint32_t w = 0; w < page_words;) w += run(std::min(page_words - w, 300u));
        run(10);
        AppendState(seen);
        hw::InstallBus(bus.get());
        return seen;
    }
};

TEST_F(GangReadRunTest, RunOfGangReadsEqualsTheReadsOneByOne) {
    const std::vector<std::string> fast = Observe(false);
    const std::vector<std::string> single = Observe(true);
    EXPECT_EQ(fast, single);
    // Two equal lists could both be wrong, so one entry is pinned: DUT 1 is bit 1, value 2, and
    // word 5 is the sixth read.
    EXPECT_NE(std::find(fast.begin(), fast.end(), "value 2 after 6"), fast.end()) << ::testing::PrintToString(fast);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

// Single-socket port reads that the bus serves as one run (hw::CopyFromPort)
// must show what the same reads one by one show, wherever they start: the
// bytes stored, the time and access count, the DUT data registers, the cycle
// log and every device and bus anomaly.
enum class PortStart { Plain, AfterStatus, WhileBusy, ChipEnableHigh, Unpowered, PastThePage, Logging, StuckBit };

struct PortCase {
    const char* name;
    PortStart start;
    bool x8;
};

class SinglePortRunTest : public FpgaTest, public ::testing::WithParamInterface<PortCase> {
protected:
    // Performs the same port reads from the start state of the current case and returns all that
    // can be observed afterwards. With single set, both the bus wrapper and the configuration
    // force separate cycles, which gives the result that the fast path has to reproduce.
    std::vector<std::string> Observe(bool single) {
        const PortCase& c = GetParam();
        config = NandFpgaConfig();
        if (c.x8)
            for (auto& d : config.duts) d.device.geometry = NandGeometry{2048, 64, 2048, 64, 8, 2, 3};
        if (c.start == PortStart::StuckBit) config.faults.stuck_registers = {{SINGLE_PORT, 0x0100, 0x0002}};
        config.single_cycles = single;
        clock.Set(0);
        Build();
        SingleAccessBus one_by_one(*bus);
        if (single) hw::InstallBus(&one_by_one);
        const uint32_t page_words = Dev(2).Geometry().PageWords();
        std::vector<uint16_t> words(page_words);
        // The odd multiplier gives each word of the page a different 16-bit value, so a skipped or
        // repeated read changes the stored data.
        for (uint32_t k = 0; k < page_words; ++k) words[k] = static_cast<uint16_t>(k * 0x9E37u + 0x1234u);
        Dev(2).SetPageWords(1, 2, words);
        if (c.start == PortStart::Logging) LogAll();
        const uint32_t rows[4] = {66, 66, 66, 66};
        Command(0x00);
        PageAddress(rows);
        Command(0x30);
        // Leaving out the wait keeps the device busy when the port reads begin.
        if (c.start != PortStart::WhileBusy) WaitUs(30);
        if (c.start == PortStart::AfterStatus) {
            Command(0x70);
            GangRead(0xC0, 0x3E);
            Command(0x00);
        }
        // Chip enable and power change only after the read has been issued, so the port reads meet
        // the fault and not the command and address cycles.
        if (c.start == PortStart::ChipEnableHigh) nand->HostPinSet(8, 1);
        if (c.start == PortStart::Unpowered) nand->PowerDevices(false);
        regs->Set(DUT_CTRL, 0xF000 | 2 << 8);  // single socket: DUT 2
        const HwReg16 port(Addr(SINGLE_PORT));
        const unsigned keep = c.x8 ? 1 : 2;
        const uint32_t first = c.start == PortStart::PastThePage ? page_words - 40 : 100;
        // All but the last 40 words are consumed first, so the page end falls inside the first run
        // of 300 reads below.
        if (c.start == PortStart::PastThePage) {
            std::vector<uint8_t> skipped(keep * size_t{first});
            hw::CopyFromPort(port, skipped.data(), first, keep);
        }
        // The fill value exposes bytes that one path stores and the other leaves out. For x8
        // devices one byte per read is kept, otherwise two.
        std::vector<uint8_t> bytes(keep * 600u, 0xA5);
        hw::CopyFromPort(port, bytes.data(), 300, keep);
        // The second copy starts from the state the first one left, so a run that failed to
        // advance the device position properly would show here.
        hw::CopyFromPort(port, bytes.data() + keep * 300u, 300, keep);
        std::vector<std::string> seen;
        std::string hex;
        for (uint8_t b : bytes) hex += std::to_string(b) + ",";
        seen.push_back(hex);
        seen.push_back(FormatCycles(Dev(2).CycleLog()));
        seen.push_back("anomalies " + std::to_string(Dev(2).AnomalyCount()));
        AppendState(seen);
        hw::InstallBus(bus.get());
        return seen;
    }
};

TEST_P(SinglePortRunTest, RunOfPortReadsEqualsTheReadsOneByOne) {
    const std::vector<std::string> fast = Observe(false);
    const std::vector<std::string> single = Observe(true);
    EXPECT_EQ(fast, single);
    // The other starts may leave bus anomalies, which only have to be the same on both paths. For
    // a plain start the list must also be empty, and it is the last entry that AppendState adds.
    if (GetParam().start == PortStart::Plain) {
        EXPECT_EQ(fast.back(), "") << "no bus anomaly";
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, SinglePortRunTest,
                         ::testing::Values(PortCase{"Plain", PortStart::Plain, false},
                                           PortCase{"PlainX8", PortStart::Plain, true},
                                           PortCase{"AfterStatus", PortStart::AfterStatus, false},
                                           PortCase{"WhileBusy", PortStart::WhileBusy, false},
                                           PortCase{"ChipEnableHigh", PortStart::ChipEnableHigh, false},
                                           PortCase{"Unpowered", PortStart::Unpowered, true},
                                           PortCase{"PastThePage", PortStart::PastThePage, false},
                                           PortCase{"PastThePageX8", PortStart::PastThePage, true},
                                           PortCase{"Logging", PortStart::Logging, false},
                                           PortCase{"StuckBit", PortStart::StuckBit, true}),
                         [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simtest
