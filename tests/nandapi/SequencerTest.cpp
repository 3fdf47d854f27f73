// The page sequencer through the hardware layer: its set-up, program and
// compare runs on four devices, the run results, block RAM and bit errors.
#include <cstdio>

#include "base/ByteOrder.h"
#include "nandapi/NandApiFixture.h"
#include "sim/fpga/FpgaAddressMap.h"
#include "sim/fpga/NandFpga.h"

namespace {

using nandapi_test::Contains;
using nandapi_test::HostErrorOf;
using nandapi_test::NandApiTest;
using nandapi_test::SequencerAddressSet;
namespace fpga = sim::fpga;

// The tests load an address set and a page into block RAM, let the sequencer program or compare
// that page on four simulated devices, and check the result byte, the registers and the debug
// lines. Ready brings the layer up to the point where runs can start; LoadRun, ProgramRun and
// CompareRun then carry out one run each time, from loading to the release of the switch masks. In
// a result byte the low nibble has a bit for each failing DUT, and the high nibble tells of
// time-outs. Tests that need device faults or another FPGA tear the fixture down and call Ready
// again, because the configuration is read when the programmer is built.
constexpr uint32_t kPageWords = 1056;
constexpr uint32_t kPageBytes = 2 * kPageWords;

// This build's page geometry for the sequencer.
NAND_API_PARMS BuildParms(uint32_t busy_poll_us = 0) {
    NAND_API_PARMS p{};
    // In units of the data width: 1056 words here, while the x8 test sets 2112 bytes.
    p.PageSize = kPageWords;
    p.NumAddrBytes = 4;
    p.DataWidth = 16;
    p.WaitStates = 0;
    p.TwoByteReadCmd = 1;
    p.uSdelayBusyPoll = busy_poll_us;
    return p;
}

std::vector<uint8_t> PatternPage(uint8_t seed) {
    std::vector<uint8_t> page(kPageBytes);
    // The factor 7 is odd, so the values differ within each 256 bytes, and k >> 8 keeps the next
    // 256 from repeating them: with seed 1, byte 0 is 1 and byte 256 is 2.
    for (uint32_t k = 0; k < kPageBytes; ++k) page[k] = static_cast<uint8_t>(k * 7 + seed + (k >> 8));
    return page;
}

class SequencerTest : public NandApiTest {
protected:
    void SetUp() override { Ready(0xF111, 6); }

    void Ready(uint16_t version, uint8_t revision) {
        StartOnBus(version, revision);
        // The defaults clear SM_COUNT and SM_START_ADDR, so they must come before
        // SM_InitNandParameters, which fills both.
        m_api->SetFPGADefaults();
        NAND_API_PARMS parms = BuildParms();
        ASSERT_EQ(m_api->SM_InitNandParameters(&parms), 0);
    }

    // The address set and the page of a block-RAM run, as the module loads them.
    void LoadRun(const uint32_t rows[4], const std::vector<uint8_t>& page, bool second) {
        uint32_t address[5];
        SequencerAddressSet(rows, address);
        m_api->SM_SetNandAddr(address, second);
        m_api->CopyData2BRAM(page.data(), second, kPageBytes);
        // The masks give the sequencer the NAND lines. They stay set until the run's result has
        // been read, and have to be reset before the processor drives the bus again.
        m_api->SM_SetSwitchMask(2, 1);
    }

    uint8_t ProgramRun(const uint32_t rows[4], const std::vector<uint8_t>& page, bool second) {
        LoadRun(rows, page, second);
        // The count is in 16-bit bus cycles, whereas CopyData2BRAM takes bytes. This call only
        // starts the run; the result call below waits for its end.
        m_api->SM_DataWriteBuff8(kPageWords, second);
        const uint8_t result = m_api->SM_ProgData_GetResult();
        m_api->SM_ResetSwitchMask();
        return result;
    }

    uint8_t CompareRun(const uint32_t rows[4], const std::vector<uint8_t>& page, bool second) {
        LoadRun(rows, page, second);
        // A return of 0 says only that the run was started; miscompares come from
        // SM_VerData_GetResult.
        EXPECT_EQ(m_api->SM_DataCompareBuff8(kPageWords, second, false), 0);
        const uint8_t result = m_api->SM_VerData_GetResult();
        m_api->SM_ResetSwitchMask();
        return result;
    }
};

TEST_F(SequencerTest, InitNandParametersConfiguresTheSequencerForThisBuild) {
    // The low bits are NumAddrBytes, 4 here and 5 in the x8 test below.
    EXPECT_EQ(Fpga().Get(fpga::SM_COUNT), 4u | 0x10u | 0x400u);
    EXPECT_EQ(Fpga().Get(fpga::SM_START_ADDR), kPageWords);
    EXPECT_EQ(m_api->m_SwitchMask[0], 0xFFFFu);
    EXPECT_EQ(m_api->m_BRAMSecondOffset, 4096u);
    EXPECT_EQ(m_api->m_QZHalfSize, 4608u);
    EXPECT_EQ(m_api->m_DataWidth, 16);
    EXPECT_TRUE(Contains(DebugLines(), "NandAPI params: PageSize=1056 NumAddrBytes=4 TwoByteReadCmd=1 WaitStates=0"));
}

TEST_F(SequencerTest, InitNandParametersOnAnX8DeviceOfAnOldRevision) {
    Fpga().SetVersion(0xF111, 3);
    // The layer keeps its own copy of the revision, so it has to be changed along with the
    // simulated FPGA.
    m_api->m_FPGARevision = 3;
    NAND_API_PARMS parms = BuildParms();
    parms.DataWidth = 8;
    parms.PageSize = 2112;
    parms.NumAddrBytes = 5;
    parms.TwoByteReadCmd = 0;
    // 9 & 7 is 1, so one wait state is what reaches the register.
    parms.WaitStates = 9;  // only 3 bits are taken
    ASSERT_EQ(m_api->SM_InitNandParameters(&parms), 0);
    EXPECT_EQ(Fpga().Get(fpga::SM_COUNT), 5u | 0x300u | 0x1000u);
    // One bit for each data line: eight here, sixteen for this build.
    EXPECT_EQ(m_api->m_SwitchMask[0], 0xFFu);
    EXPECT_EQ(m_api->m_BRAMSecondOffset, 4096u);
    EXPECT_EQ(m_api->m_QZHalfSize, 9216u);
}

TEST_F(SequencerTest, InitNandParametersRejectsOtherWidthsAndRegistersThatDoNotHold) {
    NAND_API_PARMS parms = BuildParms();
    parms.DataWidth = 32;
    auto error = HostErrorOf([&] { m_api->SM_InitNandParameters(&parms); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "unsupported data width");

    // Fresh parameters, as the width of 32 would otherwise fail first again.
    parms = BuildParms();
    // The register should hold 0x414, in which bit 3 is clear; stuck at 1 it reads back as 0x41C.
    Fpga().StickBits(fpga::SM_COUNT, 0x8, 0);
    error = HostErrorOf([&] { m_api->SM_InitNandParameters(&parms); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "SM_COUNT_REG verify fail");

    // Lifts the first fault, as SM_COUNT is verified before the start register.
    Fpga().StickBits(fpga::SM_COUNT, 0, 0);
    // 1056 is 0x420 and needs bit 10; with that bit stuck at 0 it reads back as 0x20.
    Fpga().StickBits(fpga::SM_START_ADDR, 0, 0x400);
    error = HostErrorOf([&] { m_api->SM_InitNandParameters(&parms); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, "m_SM_START_ADDR_REG verify fail");
}

struct BusyPollCase {
    uint16_t version;
    uint8_t revision;
    uint32_t register_value;  // 0: left alone
    const char* line;
};

class BusyPollTest : public SequencerTest, public ::testing::WithParamInterface<BusyPollCase> {
protected:
    void SetUp() override { Ready(GetParam().version, GetParam().revision); }
};

TEST_P(BusyPollTest, DelayIsSetOnlyWhereTheFpgaHasIt) {
    // Ready has already set the parameters with no delay, so they are set again with 50 us. At 48
    // clocks per microsecond that is 50 * 48 = 2400.
    NAND_API_PARMS parms = BuildParms(50);
    ASSERT_EQ(m_api->SM_InitNandParameters(&parms), 0);
    EXPECT_EQ(Fpga().Get(fpga::SM_BUSYWAIT), GetParam().register_value);
    EXPECT_TRUE(Contains(DebugLines(), GetParam().line));
}

// For 0xF111 the delay register comes in with revision 6; revision 5 and 0xF112 leave it at 0 and
// only print a warning, so the call still returns 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BusyPollTest,
    ::testing::Values(BusyPollCase{0xF111, 6, 2400, "*m_SM_BUSYWAIT_REG = #2400(clks at 48Mhz)"},
                      BusyPollCase{0xF116, 1, 2400, "*m_SM_BUSYWAIT_REG = #2400(clks at 48Mhz)"},
                      BusyPollCase{0xF111, 5, 0,
                                   "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #50!!!!!"},
                      BusyPollCase{0xF112, 3, 0,
                                   "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #50!!!!!"}));

TEST_F(SequencerTest, DefaultsClearTheRunRegistersAndFailWhenOneHoldsABit) {
    // Put in behind the layer's back, so that the zeros below must come from SetFPGADefaults.
    for (uint32_t off : {fpga::SM_SWITCH0, fpga::SM_SWITCH1, fpga::SM_SWITCH2, fpga::SM_PIN_ROUTE}) Fpga().Set(off, 0x55);
    m_api->SetFPGADefaults();
    for (uint32_t off : {fpga::SM_COUNT, fpga::SM_START_ADDR, fpga::SM_SWITCH0, fpga::SM_SWITCH1, fpga::SM_SWITCH2,
                         fpga::SM_PIN_ROUTE})
        EXPECT_EQ(Fpga().Get(off), 0u) << off;
    // Bit 8 always reads 1, so the register cannot be read back as 0.
    Fpga().StickBits(fpga::SM_PIN_ROUTE, 0x100, 0);
    auto error = HostErrorOf([&] { m_api->SetFPGADefaults(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "SetFPGADefaults: Register reset fail");
}

struct ClearCase {
    uint32_t offset;
    // Bits that read 1 whatever is written.
    uint32_t stuck;
    const char* message;
};

class ClearFaultTest : public SequencerTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearFaultTest, ReportsWhatDidNotReset) {
    Fpga().StickBits(GetParam().offset, GetParam().stuck, 0);
    auto error = HostErrorOf([&] { m_api->SM_Clear(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, GetParam().message);
}

// The two SM_CTRL rows differ only in the bit: bit 0 means the sequencer is still busy, and bit 5
// is one of the DUT bits that the reset should have cleared.
INSTANTIATE_TEST_SUITE_P(Faults, ClearFaultTest,
                         ::testing::Values(ClearCase{fpga::SM_CTRL, 0x01, "Clear: SM busy fail"},
                                           ClearCase{fpga::SM_CTRL, 0x20, "Clear: SM reset failed"},
                                           ClearCase{fpga::SM_COMP_Q, 0x04, "Clear: Compare result reset failed"},
                                           ClearCase{fpga::SM_BITERR, 0x0100, "Clear: BitError result reset failed"}));

TEST_F(SequencerTest, ClearHoldsTheResetForOneTimerCount) {
    // Whole microseconds are compared, since the wait ends when the count changes: from 5900 ns to
    // 6000 ns is enough, as 5 becomes 6.
    const uint64_t start = Prog().Clock().NowNs();
    m_api->SM_Clear();
    // The timer counts microseconds.
    EXPECT_GT(Prog().Clock().NowNs() / 1000, start / 1000);
    EXPECT_EQ(Fpga().Get(fpga::SM_CTRL), 0u);
}

TEST_F(SequencerTest, ProgramAndCompareRunsReportTheFailingAndTheStuckDut) {
    // DUT 1 fails its program, DUT 2 stays busy once it starts one.
    TearDown();
    // Block 7, page 3 is the row DUT 1 gets below; its other pages still program.
    config.nand.duts[1].faults.fail_program = {{7, 3}};
    config.nand.duts[2].faults.stuck_busy = true;
    Ready(0xF111, 6);
    const uint32_t rows[4] = {4 * 64 + 3, 7 * 64 + 3, 9 * 64 + 3, 12 * 64 + 3};
    const std::vector<uint8_t> page = PatternPage(1);

    // A program run puts the same DUT bits in both nibbles, so the failed DUT 1 and the stuck DUT
    // 2 look alike: 0x6 twice.
    EXPECT_EQ(ProgramRun(rows, page, false), 0x66);
    EXPECT_TRUE(Contains(DebugLines(), "ProgData_GetResult: DUT timeout, mask 0x6"));
    EXPECT_EQ(Device(0).PageBytes(4, 3), page);
    EXPECT_EQ(Device(3).PageBytes(12, 3), page);
    EXPECT_TRUE(Device(1).PageErased(7, 3));

    // The compare: DUT 1 differs (its page is erased), DUT 2 still times out.
    EXPECT_EQ(CompareRun(rows, page, true), 0x46);
    EXPECT_TRUE(Contains(DebugLines(), "VerData_GetResult: DUT timeout, mask 0x4"));
    // A clean run on the healthy DUTs gives 0.
    m_api->m_DutEnableReg = uint16_t{0x9};
    EXPECT_EQ(CompareRun(rows, page, false), 0);
    // DUTs 1 and 2 are disabled, so their rows do not matter. DUTs 0 and 3 go on to the next,
    // still erased page.
    const uint32_t next_rows[4] = {4 * 64 + 4, 0, 0, 12 * 64 + 4};
    EXPECT_EQ(ProgramRun(next_rows, page, true), 0);
    // DUT 2 is left out, as it was the one stuck busy.
    for (int i : {0, 1, 3}) EXPECT_TRUE(Device(i).Anomalies().empty()) << ::testing::PrintToString(Anomalies());
    EXPECT_TRUE(Prog().Bus().Anomalies().empty());
}

TEST_F(SequencerTest, APageWrittenByTheSequencerEqualsOneWrittenByTheProcessor) {
    const std::vector<uint8_t> page = PatternPage(9);
    const uint32_t seq_rows[4] = {100, 200, 300, 400};
    EXPECT_EQ(ProgramRun(seq_rows, page, true), 0);

    // The page after each sequencer page, in the same block: row 100 is block 1, page 36, and row
    // 101 is page 37.
    const uint32_t cpu_rows[4] = {101, 201, 301, 401};
    // The processor can drive the bus here because ProgramRun has reset the switch masks.
    Command(0x80);
    PageAddress(cpu_rows);
    m_api->DataWriteBuff16(page.data(), kPageWords);
    Command(0x10);
    WaitUs(300);
    for (int i = 0; i < 4; ++i) {
        // Equal pages prove that block RAM and DataWriteBuff16 give the buffer the same byte
        // order. The check against page below rules out that both swap it.
        EXPECT_EQ(Device(i).PageWords(seq_rows[i] / 64, seq_rows[i] % 64),
                  Device(i).PageWords(cpu_rows[i] / 64, cpu_rows[i] % 64))
            << "DUT " << i;
        EXPECT_EQ(Device(i).PageBytes(seq_rows[i] / 64, seq_rows[i] % 64), page);
    }
    EXPECT_TRUE(Anomalies().empty()) << ::testing::PrintToString(Anomalies());
}

TEST_F(SequencerTest, InterleavedVerifyReportsAMiscompareAfterProgram) {
    TearDown();
    // Block 2, page 1, word 100, bit 3. Row 129 is 2 * 64 + 1, that same page.
    config.nand.duts[3].faults.bitflips = {{2, 1, 100, 3}};
    Ready(0xF111, 6);
    m_api->SM_SetInterleavedVerify(true);
    EXPECT_EQ(Fpga().Get(fpga::SM_COUNT) & 0x20u, 0x20u);
    const uint32_t rows[4] = {129, 129, 129, 129};
    // The flip shows when the sequencer reads the page back after programming it. Only DUT 3 is
    // hit: 0x8 in both nibbles.
    EXPECT_EQ(ProgramRun(rows, PatternPage(3), false), 0x88);
    m_api->SM_SetInterleavedVerify(false);
    EXPECT_EQ(Fpga().Get(fpga::SM_COUNT) & 0x20u, 0u);
}

TEST_F(SequencerTest, ProgramResultOfDutBitsGivesBothNibbles) {
    // Bits 4 and 5 of SM_CTRL belong to DUTs 0 and 1, hence mask 0x3.
    Fpga().StickBits(fpga::SM_CTRL, 0x30, 0);
    EXPECT_EQ(m_api->SM_ProgData_GetResult(), 0x33);
    EXPECT_TRUE(Contains(DebugLines(), "ProgData_GetResult: DUT timeout, mask 0x3"));
}

TEST_F(SequencerTest, AHungSequencerIsASequencerFault) {
    TearDown();
    config.nand.faults.sequencer_hangs = true;
    Ready(0xF111, 6);
    const uint32_t rows[4] = {64, 64, 64, 64};
    // 0xFF is every bit of both nibbles, so it names no single DUT; the debug line says that the
    // sequencer itself timed out.
    EXPECT_EQ(ProgramRun(rows, PatternPage(0), false), 0xFF);
    EXPECT_TRUE(Contains(DebugLines(), "ProgData_GetResult: SM timeout"));
    // The reset pulse stopped it: the next compare run hangs again, and says so.
    EXPECT_EQ(CompareRun(rows, PatternPage(0), false), 0xFF);
    EXPECT_TRUE(Contains(DebugLines(), "VerData_GetResult: SM timeout"));
}

TEST_F(SequencerTest, AnInvalidCompareResultIsAnInternalError) {
    // 0x105 has bit 8 set besides DUT bits 0 and 2, and no compare of four DUTs can give that.
    Fpga().StickBits(fpga::SM_COMP_Q, 0x105, 0);
    auto error = HostErrorOf([&] { m_api->SM_VerData_GetResult(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, "VerData_GetResult: invalid SM_COMP_Q_REG");
    EXPECT_TRUE(Contains(DebugLines(), "VerData_GetResult: SM_COMP_Q_REG return 0x105"));
}

TEST_F(SequencerTest, CopyToBlockRamTakesWholeWordsAndPadsTheLastOne) {
    std::vector<uint8_t> page = PatternPage(5);
    page.push_back(0xC3);  // 2113 bytes
    fpga::BlockRam& bram = Prog().Nand().Bram();
    // A marker right behind the copy. 2113 bytes are 528 whole words and one byte, so 529 words
    // are written, the last being word 528.
    bram.SetWord32(fpga::BRAM + 4 * 529, 0x01020304);
    m_api->CopyData2BRAM(page.data(), false, 2113);
    EXPECT_EQ(bram.Word32(fpga::BRAM), LoadBE32(page.data()));
    EXPECT_EQ(bram.Word32(fpga::BRAM + 4 * 527), LoadBE32(page.data() + 4 * 527));
    EXPECT_EQ(bram.Word32(fpga::BRAM + 4 * 528), 0xC3FFFFFFu);
    EXPECT_EQ(bram.Word32(fpga::BRAM + 4 * 529), 0x01020304u) << "529 words, no more";
    // Length 0 must write nothing, not even a word of padding.
    m_api->CopyData2BRAM(page.data(), true, 0);
    EXPECT_EQ(bram.Word32(fpga::BRAM3), 0u);
}

struct SecondBufferCase {
    uint16_t version;
    uint8_t revision;
    uint32_t offset;  // from B
};

class SecondBufferTest : public SequencerTest, public ::testing::WithParamInterface<SecondBufferCase> {
protected:
    void SetUp() override { Ready(GetParam().version, GetParam().revision); }
};

TEST_P(SecondBufferTest, LiesWhereTheKindHasIt) {
    const std::vector<uint8_t> page = PatternPage(2);
    m_api->CopyData2BRAM(page.data(), true, 8);
    m_api->SM_SetSwitchMask(2, 1);
    // The second word is checked, so the copy must both begin at the right place and move on from
    // there.
    EXPECT_EQ(Prog().Nand().Bram().Word32(GetParam().offset + 4), LoadBE32(page.data() + 4));
    m_api->SM_DataWriteBuff8(16, true);  // the start register, then a short run
    const uint32_t start = Fpga().Get(fpga::SM_START_ADDR);
    // The low half is the count, 16 = 0x10, and bit 29 selects the second buffer. Bits 16 to 28
    // hold the buffer offset, which the next check takes out by masking bit 29 away.
    EXPECT_EQ(start & 0x2000FFFFu, 0x20000010u);
    EXPECT_EQ(start >> 16 & ~0x2000u, m_api->m_BRAMSecondOffset & 0x1FFFu);
    // Sees the short run through to its end; its result is not of interest here.
    m_api->SM_ProgData_GetResult();
}

// At revision 3 the second buffer lies 4096 bytes into the first block RAM; the other two kinds
// have an area of its own for it.
INSTANTIATE_TEST_SUITE_P(Kinds, SecondBufferTest,
                         ::testing::Values(SecondBufferCase{0xF111, 3, fpga::BRAM + 4096},
                                           SecondBufferCase{0xF111, 6, fpga::BRAM3},
                                           SecondBufferCase{0xF112, 3, fpga::BRAM3_QZ}));

TEST_F(SequencerTest, QzRunsTakeTheSecondHalfThroughTheOffsetRegister) {
    TearDown();
    Ready(0xF112, 3);
    m_api->SM_SetSwitchMask(2, 1);
    m_api->SM_DataCompareBuff8(16, true, true);
    // 4608 is the m_QZHalfSize of this geometry.
    EXPECT_EQ(Fpga().Get(fpga::QZ_BRAM_OFFSET), 4608u);
    m_api->SM_VerData_GetResult();
    // A run on the first half has to put the offset back to 0, or it would take its data from the
    // second half again.
    m_api->SM_DataCompareBuff8(16, false, false);
    EXPECT_EQ(Fpga().Get(fpga::QZ_BRAM_OFFSET), 0u);
    m_api->SM_VerData_GetResult();
}

TEST_F(SequencerTest, SwitchMasksGoToTheRegistersAndTheStreamingControl) {
    m_api->SM_SetSwitchMask(2, 1);
    EXPECT_EQ(Fpga().Get(fpga::SM_SWITCH0), 0xFFFFu);
    EXPECT_EQ(Fpga().Get(fpga::SM_SWITCH1), m_api->m_SwitchMask[1]);
    EXPECT_EQ(Fpga().Get(fpga::SM_SWITCH2), m_api->m_SwitchMask[2]);
    // Bit 17 of SM_CTRL goes on and off together with the switch masks, and so does the streaming
    // mux.
    EXPECT_EQ(Fpga().Get(fpga::SM_CTRL) & 0x20000u, 0x20000u);
    EXPECT_EQ(Prog().Nand().Streaming().Mux(), 0x80000000u);
    m_api->SM_ResetSwitchMask();
    EXPECT_EQ(Fpga().Get(fpga::SM_SWITCH1), 0u);
    EXPECT_EQ(Fpga().Get(fpga::SM_CTRL) & 0x20000u, 0u);
    EXPECT_EQ(Prog().Nand().Streaming().Mux(), 0u);
}

// Bit errors counted per sector from the records of the 0xF116 FPGA.
struct SectorCountCase {
    // Goes to the host as the setting "sector structure for error bits".
    uint32_t structure;
    // (word, bit) flips of DUT 1, and the counts expected per sector.
    std::vector<std::pair<uint32_t, unsigned>> flips;
    std::vector<std::pair<int, int>> sector_counts;  // (sector, count) of DUT 1; all others 0
};

class BitErrorTest : public SequencerTest, public ::testing::WithParamInterface<SectorCountCase> {
protected:
    void SetUp() override {
        // The flips are on block 5, page 2 of DUT 1, the page the test programs and compares.
        for (const auto& f : GetParam().flips) config.nand.duts[1].faults.bitflips.push_back({5, 2, f.first, f.second});
        // Ready cannot be used: the two host settings have to be in place after Build and before
        // Initialize. The steps after that are those of Ready.
        Build(0xF116, 2);
        Host().SetSetting("Error bits allowed per sector", 2);
        Host().SetSetting("sector structure for error bits", GetParam().structure);
        ASSERT_EQ(m_api->Initialize(&Host(), false), 0);
        m_api->InitPins(kCE, kWE, kOE, kALE, kCLE);
        Prog().Nand().PowerDevices(true);
        m_api->PinSet(kCE, PIN_LOW);
        WaitUs(100);
        m_api->SetFPGADefaults();
        NAND_API_PARMS parms = BuildParms();
        ASSERT_EQ(m_api->SM_InitNandParameters(&parms), 0);
    }
};

TEST_P(BitErrorTest, CountsEachDutsErrorsPerSector) {
    const uint32_t rows[4] = {5 * 64 + 2, 5 * 64 + 2, 5 * 64 + 2, 5 * 64 + 2};
    const std::vector<uint8_t> page = PatternPage(4);
    ASSERT_EQ(ProgramRun(rows, page, false), 0);
    // Only DUT 1 miscompares and no DUT timed out, so the high nibble is 0.
    EXPECT_EQ(CompareRun(rows, page, false), 0x2);

    uint8_t counts[16][4] = {};
    const uint32_t status = m_api->GetBitErrStatus(counts, 2048);
    // Each DUT has one byte of the status, DUT 1 the second: four flips give 0x400.
    EXPECT_EQ(status, static_cast<uint32_t>(GetParam().flips.size()) << 8);
    uint8_t expected[16][4] = {};
    for (const auto& [sector, count] : GetParam().sector_counts) expected[sector][1] = static_cast<uint8_t>(count);
    for (int s = 0; s < 16; ++s)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(counts[s][j], expected[s][j]) << "sector " << s << " DUT " << j;
    EXPECT_TRUE(Contains(DebugLines(), "dwErrBRegValue = 0x" + std::to_string(GetParam().flips.size()) + "00"));
}

// In structure 0, word 700 is byte 1400 and 1400 / 528 gives sector 2. In structure 1, word 1030
// is byte 2060, 12 bytes past the 2048 main bytes, and counts for sector 0, making 3 there. Word
// 1050 is byte 2100, and 52 / 16 gives sector 3.
INSTANTIATE_TEST_SUITE_P(
    Structures, BitErrorTest,
    ::testing::Values(
        // 528-byte sectors straight through the page: bytes 20, 1400 and 2060.
        SectorCountCase{0, {{10, 0}, {10, 9}, {700, 3}, {1030, 15}}, {{0, 2}, {2, 1}, {3, 1}}},
        // 512-byte main sectors, then 16-byte spare sectors counted from 0 again.
        SectorCountCase{1, {{10, 0}, {10, 9}, {700, 3}, {1030, 15}, {1050, 1}}, {{0, 3}, {2, 1}, {3, 1}}}));

TEST_F(SequencerTest, BitErrorStatusWithoutRecordsIsTheRegisterAlone) {
    uint8_t counts[16][4] = {};
    // On this FPGA the register value comes back as it is, and the counts must stay untouched
    // although the status is not 0.
    Fpga().Set(fpga::SM_BITERR, 0x0321);
    EXPECT_EQ(m_api->GetBitErrStatus(counts, 2048), 0x0321u);
    for (auto& row : counts)
        for (uint8_t c : row) EXPECT_EQ(c, 0);
}

}  // namespace
