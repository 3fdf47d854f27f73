/*
 * Runs the simulated FPGA's sequencer against four simulated NAND devices (DUTs) and checks the
 * pages, bus cycles, status and recorded anomalies that result. Where a test alters config it does
 * so before Build; SetUpRun comes next, then the block RAM and row addresses that the run
 * consumes. RunAndWait starts a run and yields its status byte, in which bit 4 + i stands for DUT
 * i. Tests that use the second buffer or look at a run in progress write SM_START_ADDR and SM_CTRL
 * themselves.
 */
#include "FpgaFixture.h"

#include <functional>

namespace simtest {
namespace {

constexpr uint32_t PAGE_WORDS = 1056;
constexpr uint32_t PAGE_BYTES = 2 * PAGE_WORDS;

// With 64 pages to a block, Row(10, 3) = 643 = 0x283. A page number of 64 or more would land in
// the next block.
uint32_t Row(uint32_t block, uint32_t page) { return block * 64 + page; }

TEST_F(SequencerTest, ProgramRunReportsTheFailingAndTheStuckDut) {
    // Each DUT gets a different block, so data sent to the wrong device or row shows up. The
    // program fault of DUT 1 has to name the very row given to it here.
    const uint32_t rows[4] = {Row(10, 3), Row(11, 3), Row(12, 3), Row(13, 3)};
    config.duts[1].faults.fail_program = {{11, 3}};
    config.duts[2].faults.stuck_busy = true;
    Build();
    SetUpRun();
    std::vector<uint8_t> page = PatternPage(PAGE_BYTES, 1);
    LoadBuffer(page);
    LoadAddressSet(rows);
    LogAll();
    // DUT 1 adds 0x20 and DUT 2 adds 0x40.
    EXPECT_EQ(RunAndWait(0x100, PAGE_WORDS), 0x60) << "DUT 1 failed its program, DUT 2 timed out";
    EXPECT_EQ(Dev(0).PageBytes(10, 3), page);
    EXPECT_EQ(Dev(3).PageBytes(13, 3), page);
    EXPECT_TRUE(Dev(1).PageErased(11, 3));
    const std::vector<NandCycle>& log = Dev(0).CycleLog();
    // One command, four address cycles, 1056 data words, then 0x10, 0x70 and one status read: 1064
    // cycles. ASSERT stops the test here because the iterator ranges and log[5] below rely on that
    // length.
    ASSERT_EQ(log.size(), 1u + 4 + PAGE_WORDS + 1 + 1 + 1);
    // Two column cycles of zero come first, then the row with its low byte ahead: 0x83, 0x02.
    EXPECT_EQ(std::vector<NandCycle>(log.begin(), log.begin() + 5),
              (std::vector<NandCycle>{Cmd(0x80), Adr(0), Adr(0), Adr(Row(10, 3) & 0xFF), Adr(Row(10, 3) >> 8)}));
    EXPECT_EQ(log[5], Din(static_cast<uint16_t>(page[0] << 8 | page[1])));
    // Status 0xC0 has the ready bit set and the fail bit clear.
    EXPECT_EQ(std::vector<NandCycle>(log.end() - 3, log.end()), (std::vector<NandCycle>{Cmd(0x10), Cmd(0x70), Dout(0xC0)}));
    for (int i : {0, 1, 3}) EXPECT_TRUE(Dev(i).Anomalies().empty()) << "DUT " << i;
    EXPECT_TRUE(bus->Anomalies().empty()) << BusAnomalies();

    // Compare run over the same pages: DUT 1 holds no data, DUT 2 still busy.
    for (int i = 0; i < 4; ++i) Dev(i).SetLogMode(NandDevice::LogMode::CommandsAndAddresses), Dev(i).ClearCycleLog();
    // A miscompare does not show in this status byte: it holds only the timeout of DUT 2, while
    // DUT 1 appears as bit 1 of SM_COMP_Q.
    EXPECT_EQ(RunAndWait(0x400, PAGE_WORDS), 0x40);
    EXPECT_EQ(R32(SM_COMP_Q), 0x02u);
    // Data cycles are left out in this log mode. The second 0x00 switches the device from status
    // output back to data output; without it the compare would read status instead of the page.
    EXPECT_EQ(Dev(0).CycleLog(), (std::vector<NandCycle>{Cmd(0x00), Adr(0), Adr(0), Adr(Row(10, 3) & 0xFF),
                                                         Adr(Row(10, 3) >> 8), Cmd(0x30), Cmd(0x70), Cmd(0x00)}));
    for (int i : {0, 1, 3}) EXPECT_TRUE(Dev(i).Anomalies().empty()) << "DUT " << i;
}

// Sends the same data down both paths, block 2 through the sequencer and block 3 by direct bus
// cycles, so that a difference in byte order or addressing shows.
TEST_F(SequencerTest, SequencerAndProcessorWriteTheSamePage) {
    std::vector<uint8_t> page = PatternPage(PAGE_BYTES, 7);
    SetUpRun();
    LoadBuffer(page);
    const uint32_t rows[4] = {Row(2, 0), Row(2, 0), Row(2, 0), Row(2, 0)};
    LoadAddressSet(rows);
    EXPECT_EQ(RunAndWait(0x100, PAGE_WORDS), 0);

    const uint32_t other[4] = {Row(3, 0), Row(3, 0), Row(3, 0), Row(3, 0)};
    Command(0x80);
    PageAddress(other);
    for (uint32_t k = 0; k < PAGE_WORDS; ++k) Data(static_cast<uint16_t>(page[2 * k] << 8 | page[2 * k + 1]));
    Command(0x10);
    // No sequencer polls for ready on this path, so simulated time has to pass the program's busy
    // time before the pages are compared.
    WaitUs(200);
    // This comparison alone would pass if both paths garbled the data alike, hence the check
    // against the source page after it.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Dev(i).PageBytes(2, 0), Dev(i).PageBytes(3, 0));
    EXPECT_EQ(Dev(0).PageBytes(3, 0), page);
    ExpectQuiet();
}

// Runs over the same buffer with the same set-up may reuse what they read of
// it; any change to the block RAM in between must still reach the next run.
TEST_F(SequencerTest, EachRunTakesTheBlockRamAsItIsThen) {
    SetUpRun();
    const std::vector<uint8_t> page = PatternPage(PAGE_BYTES, 9);
    LoadBuffer(page);
    const struct {
        const char* how;
        std::function<void(std::vector<uint8_t>&)> change;  // changes the block RAM and the bytes expected of it
    } changes[] = {
        {"bus write",
         [&](std::vector<uint8_t>& b) {
             // The high byte goes to the lowest address, so 0x01020304 becomes 1, 2, 3, 4 at
             // offsets 8 to 11.
             W32(BRAM + 8, 0x01020304);
             const uint8_t bytes[4] = {1, 2, 3, 4};
             std::copy(bytes, bytes + 4, b.begin() + 8);
         }},
        {"block copy",
         [&](std::vector<uint8_t>& b) {
             const uint8_t bytes[8] = {9, 8, 7, 6, 5, 4, 3, 2};
             // The count is in 32-bit words: 2 of them move the 8 bytes.
             hw::CopyToBus(HwPtr<uint32_t>(Addr(BRAM + 2000)), bytes, 2);
             std::copy(bytes, bytes + 8, b.begin() + 2000);
         }},
        {"stuck bit",
         [&](std::vector<uint8_t>& b) {
             // The bit is stuck at the inverse of its present value, since sticking it at the
             // value it already has would change nothing.
             nand->Bram().SetStuckBits({{BRAM + 100, 0, (b[100] & 1) == 0}});
             b[100] ^= 1;
         }},
        {"model write",
         [&](std::vector<uint8_t>& b) {
             b[2111] = static_cast<uint8_t>(~b[2111]);
             nand->Bram().SetByte(BRAM + 2111, b[2111]);
         }},
    };
    // Changes add up, because the block RAM is not reloaded between runs.
    std::vector<uint8_t> expected = page;
    uint32_t block = 20;
    // A run over the unchanged buffer comes first, so that anything kept from reading it exists
    // before the first change.
    const uint32_t first[4] = {Row(block, 0), Row(block, 0), Row(block, 0), Row(block, 0)};
    LoadAddressSet(first);
    ASSERT_EQ(RunAndWait(0x100, PAGE_WORDS), 0);
    for (const auto& c : changes) {
        c.change(expected);
        // A fresh block each time: programming cannot turn 0 bits back into 1, so a reused page
        // would mix old and new data.
        ++block;
        const uint32_t rows[4] = {Row(block, 0), Row(block, 0), Row(block, 0), Row(block, 0)};
        LoadAddressSet(rows);
        ASSERT_EQ(RunAndWait(0x100, PAGE_WORDS), 0) << c.how;
        EXPECT_EQ(Dev(2).PageBytes(block, 0), expected) << c.how;
    }
    ExpectQuiet();
}

struct BitErrorCase {
    const char* name;
    uint16_t version;
    // Error counts packed with DUT 0 lowest: a byte for each DUT on 0xF116, a nibble on 0xF111.
    uint32_t biterr;
    // Expected words from ERR_REC on: the word index in the upper half, one nibble of error count
    // per DUT in the lower half. Empty means that records are not checked.
    std::vector<uint32_t> records;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes.
void PrintTo(const BitErrorCase& c, std::ostream* os) { *os << c.name; }

class BitErrorTest : public SequencerTest, public ::testing::WithParamInterface<BitErrorCase> {};

TEST_P(BitErrorTest, CompareRunCountsBitErrorsPerDut) {
    // Word 600 of DUT 0 has two bad bits, which tells counting bits from counting words. Word 1055
    // is the last of the page.
    config.duts[0].faults.bitflips = {{5, 1, 3, 0}, {5, 1, 600, 1}, {5, 1, 600, 2}};
    config.duts[3].faults.bitflips = {{5, 1, 1055, 15}};
    Build(GetParam().version, GetParam().version == 0xF116 ? 1 : 6);
    std::vector<uint8_t> page = PatternPage(PAGE_BYTES, 3);
    for (int i = 0; i < 4; ++i) {
        std::vector<uint16_t> words(PAGE_WORDS);
        for (uint32_t k = 0; k < PAGE_WORDS; ++k) words[k] = static_cast<uint16_t>(page[2 * k] << 8 | page[2 * k + 1]);
        // Placing the pages straight into the models leaves the configured flips as the only
        // difference from the buffer.
        Dev(i).SetPageWords(5, 1, words);
    }
    SetUpRun();
    LoadBuffer(page);
    const uint32_t rows[4] = {Row(5, 1), Row(5, 1), Row(5, 1), Row(5, 1)};
    LoadAddressSet(rows);
    EXPECT_EQ(RunAndWait(0x200, PAGE_WORDS), 0);
    // Bits 0 and 3 name the DUTs that differ.
    EXPECT_EQ(R32(SM_COMP_Q), 0x09u);
    EXPECT_EQ(R32(SM_BITERR), GetParam().biterr);
    for (uint32_t r = 0; r < GetParam().records.size(); ++r) EXPECT_EQ(R32(ERR_REC + 4 * r), GetParam().records[r]) << r;
    if (!GetParam().records.empty()) {
        // A zero after the last expected record shows that no further one was written.
        EXPECT_EQ(R32(ERR_REC + 4 * static_cast<uint32_t>(GetParam().records.size())), 0u);
    }
    ExpectQuiet();

    // The reset clears the results.
    W32(SM_CTRL, 0x10000);
    W32(SM_CTRL, 0);
    EXPECT_EQ(R32(SM_CTRL), 0u);
    EXPECT_EQ(R32(SM_COMP_Q), 0u);
    EXPECT_EQ(R32(SM_BITERR), 0u);
}

// DUT 0 has three errors and DUT 3 has one: 1 << 24 | 3 = 0x01000003 in bytes, 1 << 12 | 3 =
// 0x1003 in nibbles. The two flips in word 600 give 600 << 16 | 0x0002, a count and not a mask of
// the bits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BitErrorTest,
    ::testing::Values(BitErrorCase{"F116BytesAndRecords", 0xF116, 0x01000003,
                                   {3u << 16 | 0x0001, 600u << 16 | 0x0002, 1055u << 16 | 0x1000}},
                      BitErrorCase{"F111Nibbles", 0xF111, 0x1003, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the compare is part of the program run, and a mismatch sets the same status bit as a failed
// program: 0x10 for DUT 0.
TEST_F(SequencerTest, InterleavedVerifyReportsAMiscompareAsAFailedDut) {
    config.duts[0].faults.bitflips = {{1, 1, 17, 4}};
    Build();
    SetUpRun(true);
    LoadBuffer(PatternPage(PAGE_BYTES, 9));
    const uint32_t rows[4] = {Row(1, 1), Row(1, 1), Row(1, 1), Row(1, 1)};
    LoadAddressSet(rows);
    EXPECT_EQ(RunAndWait(0x100, PAGE_WORDS), 0x10);
    ExpectQuiet();
}

struct BufferCase {
    const char* name;
    uint16_t version;
    uint8_t revision;
    uint32_t second_offset;  // where the second buffer lies, from B
};

void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class SecondBufferTest : public SequencerTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(SecondBufferTest, SecondBufferAndAddressSetAreUsedTogether) {
    Build(GetParam().version, GetParam().revision);
    // The block RAM of this version has another base, which must be set before the buffer is
    // loaded.
    if (GetParam().version == 0xF112) bram_base = BRAM_QZ;
    SetUpRun();
    const uint32_t words = 100;
    std::vector<uint8_t> first = PatternPage(2 * words, 1), second = PatternPage(2 * words, 2);
    LoadBuffer(first);
    // Written by explicit offset, high byte first, so the test itself fixes where the second
    // buffer lies. The size has to be a multiple of 4, as 200 is.
    for (uint32_t i = 0; i < second.size(); i += 4)
        W32(GetParam().second_offset + i, static_cast<uint32_t>(second[i] << 24 | second[i + 1] << 16 |
                                                                second[i + 2] << 8 | second[i + 3]));
    const uint32_t rows1[4] = {Row(0, 0), Row(0, 0), Row(0, 0), Row(0, 0)};
    const uint32_t rows2[4] = {Row(0, 1), Row(0, 1), Row(0, 1), Row(0, 1)};
    LoadAddressSet(rows1);
    // Using the wrong address set would program page 0, and using the wrong buffer would leave the
    // first pattern in page 1.
    LoadAddressSet(rows2, true);
    // The flag 0x20000000 selects the second set, the low part is the word count and the buffer
    // offset in words starts at bit 16. An offset of 2048 words (4096 bytes) gives 0x28000064, one
    // of 4096 words gives 0x30000064.
    uint32_t start = 0x20000000 | words;
    if (GetParam().version == 0xF112) {
        W32(QZ_BRAM_OFFSET, 4608);
        start |= 2048u << 16;
    } else {
        start |= (GetParam().revision > 3 ? 4096u : 2048u) << 16;
    }
    W32(SM_START_ADDR, start);
    // The OR keeps what SetUpRun left in SM_CTRL, such as the data input selection 0x20000;
    // writing 0x100 alone would drop it.
    W32(SM_CTRL, R32(SM_CTRL) | 0x100);
    // The state byte reads 1 while the run lasts.
    while ((R32(SM_CTRL) & 0xFF) == 1) {}
    EXPECT_EQ(R32(SM_CTRL) & 0xFF, 0u);
    std::vector<uint8_t> got = Dev(0).PageBytes(0, 1);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 2 * words), second);
    EXPECT_TRUE(Dev(0).PageErased(0, 0));
    ExpectQuiet();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SecondBufferTest,
                         ::testing::Values(BufferCase{"Revision6Bram3", 0xF111, 6, BRAM3},
                                           BufferCase{"Revision3FourKBytesIn", 0xF110, 3, BRAM + 4096},
                                           BufferCase{"F116Revision1FourKBytesIn", 0xF116, 1, BRAM + 4096},
                                           BufferCase{"QzSecondHalf", 0xF112, 3, BRAM3_QZ}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, BusyPollDelayAppliesOnTheKindsThatHaveIt) {
    auto run_time = [&](uint16_t version, uint8_t revision) {
        Build(version, revision);
        SetUpRun();
        // The register counts 48 ticks to the microsecond, so 14400 are written.
        W32(SM_BUSYWAIT, 300 * 48);  // 300 us, longer than tPROG
        const uint32_t rows[4] = {0, 0, 0, 0};
        LoadAddressSet(rows);
        // Each call takes the start in the same way, so fixed overhead cancels when two run times
        // are subtracted.
        uint64_t start = clock.NowNs() + timing.bus_access_ns;
        RunAndWait(0x100, 1);
        return nand->Sequencer().RunEnd() - start;
    };
    uint64_t with_delay = run_time(0xF111, 6);
    // Revision 5 gets the same register value but does not heed it. The delay stands in place of
    // the program time and is not added to it, which is why tPROG is subtracted below.
    uint64_t without = run_time(0xF111, 5);
    // The first status poll waits for the delay, the program's busy time ended before.
    EXPECT_EQ(with_delay - without, 300'000 - timing.t_prog_ns + 2 * timing.nand_cycle_ns);
    EXPECT_EQ(run_time(0xF116, 1), with_delay);
}

TEST_F(SequencerTest, StartBitsDoNotStayAndTheStateIsReadOnly) {
    SetUpRun();
    const uint32_t rows[4] = {0, 0, 0, 0};
    LoadAddressSet(rows);
    RunAndWait(0x100, 4);
    EXPECT_EQ(R32(SM_CTRL), 0x20000u);
    // Ones written to the state byte must neither stick nor start a second run.
    W32(SM_CTRL, 0x200FF);
    EXPECT_EQ(R32(SM_CTRL), 0x20000u);
    EXPECT_EQ(nand->Sequencer().Runs(), 1u);
}

TEST_F(SequencerTest, HangingSequencerStaysBusyUntilReset) {
    config.faults.sequencer_hangs = true;
    Build();
    SetUpRun();
    // Started by hand, because this run never reaches an end to wait for.
    W32(SM_START_ADDR, 1);
    W32(SM_CTRL, R32(SM_CTRL) | 0x100);
    WaitUs(1'000'000);
    EXPECT_EQ(R32(SM_CTRL) & 0xFF, 0x01u);
    W32(SM_CTRL, 0x10000);
    // The reset clears the data input selection too, so SM_CTRL reads 0 and not 0x20000.
    W32(SM_CTRL, 0);
    EXPECT_EQ(R32(SM_CTRL), 0u);
}

struct MisuseCase {
    const char* name;
    uint16_t version;
    // A plain function pointer, so the lambdas cannot capture. It takes the base fixture because
    // SequencerMisuseTest is declared further down; the cast back holds since only tests of that
    // class call it.
    void (*spoil)(SequencerTest&);
    const char* anomaly;
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

// Gives the spoil lambdas, which are not members, a public way to the fixture's register writes.
class SequencerMisuseTest : public SequencerTest, public ::testing::WithParamInterface<MisuseCase> {
public:
    void Write32(uint32_t off, uint32_t v) { W32(off, v); }
    void WriteAbs32(uint32_t addr, uint32_t v) { WA32(addr, v); }
};

TEST_P(SequencerMisuseTest, IsRecordedAndTheRunSeesAllOnes) {
    Build(GetParam().version, 3);
    if (GetParam().version == 0xF112) bram_base = BRAM_QZ;
    SetUpRun();
    LoadBuffer(std::vector<uint8_t>(8, 0x00));
    const uint32_t rows[4] = {0, 0, 0, 0};
    LoadAddressSet(rows);
    // Spoiling follows the complete set-up, so the one altered register is what the run trips
    // over.
    GetParam().spoil(static_cast<SequencerTest&>(*this));
    RunAndWait(0x100, 4);
    EXPECT_NE(BusAnomalies().find(GetParam().anomaly), std::string::npos) << BusAnomalies();
}

// Each case overwrites one register. Writing 0 to SM_CTRL, for instance, clears 0x20000 and so
// picks data input 0, the streaming page RAM, which 0xF111 does not have.
INSTANTIATE_TEST_SUITE_P(
    SetUp, SequencerMisuseTest,
    ::testing::Values(
        MisuseCase{"StreamInputWithoutStreamingUnit", 0xF111,
                   [](SequencerTest& t) { static_cast<SequencerMisuseTest&>(t).Write32(SM_CTRL, 0); },
                   "without streaming unit"},
        MisuseCase{"QzWithoutMultiplexer", 0xF112,
                   [](SequencerTest& t) { static_cast<SequencerMisuseTest&>(t).WriteAbs32(MS_CTRL_ADDR, 0); },
                   "multiplexer"},
        MisuseCase{"NoAleRouting", 0xF111,
                   [](SequencerTest& t) { static_cast<SequencerMisuseTest&>(t).Write32(SM_SWITCH1, 0x20000000); },
                   "route the ALE and CLE"},
        MisuseCase{"NoDataMask", 0xF111,
                   [](SequencerTest& t) { static_cast<SequencerMisuseTest&>(t).Write32(SM_SWITCH0, 0xFF); },
                   "data mask"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, ProcessorBusAccessDuringARunIsRecorded) {
    SetUpRun();
    const uint32_t rows[4] = {0, 0, 0, 0};
    LoadAddressSet(rows);
    W32(SM_START_ADDR, 16);
    W32(SM_CTRL, R32(SM_CTRL) | 0x100);
    // The value read does not matter; touching the NAND port before the run has ended is what must
    // be recorded.
    R16(GANG_PORT);
    EXPECT_NE(BusAnomalies().find("during a sequencer run"), std::string::npos);
}

}  // namespace
// x8 on an accelerated FPGA above revision 3: the hardware layer puts the second
// buffer at 0x4000 bytes, written as 0x4000 << 16 beside the second-buffer flag.
TEST_F(SequencerTest, X8SecondBufferAtSixteenKilobytesReadsTheSecondBuffer) {
    for (auto& d : config.duts) d.device.geometry = NandGeometry{1024, 64, 2048, 64, 8, 2, 2};
    Build(0xF111, 6);
    SetUpRun();
    W32(SM_COUNT, 4 | 0x10 | 0x300);  // x8 bus
    // This and the write above come after SetUpRun to replace its x16 settings. On x16 the same
    // 0xFF is the NoDataMask misuse.
    W32(SM_SWITCH0, 0xFF);
    const uint32_t bytes = 200;
    std::vector<uint8_t> first = PatternPage(bytes, 1), second = PatternPage(bytes, 2);
    LoadBuffer(first);
    LoadBuffer(second, true);
    const uint32_t rows[4] = {Row(0, 1), Row(0, 1), Row(0, 1), Row(0, 1)};
    LoadAddressSet(rows, true);
    // On x8 the length and the offset count bytes, not words: 0x20000000 | 0x40000000 | 200 =
    // 0x600000C8.
    W32(SM_START_ADDR, 0x20000000u | 0x4000u << 16 | bytes);
    W32(SM_CTRL, R32(SM_CTRL) | 0x100);
    while ((R32(SM_CTRL) & 0xFF) == 1) {}
    EXPECT_EQ(R32(SM_CTRL) & 0xFF, 0u);
    std::vector<uint8_t> got = Dev(0).PageBytes(0, 1);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + bytes), second);
    ExpectQuiet();
}

}  // namespace simtest
