// The processor-driven NAND bus: pins, CLE/ALE, per-DUT address cycles, gang
// writes and compares, as the devices see them.
#include <cstring>

#include "base/ByteOrder.h"
#include "nandapi/NandApiFixture.h"
#include "sim/fpga/FpgaAddressMap.h"
#include "sim/fpga/NandFpga.h"

namespace {

using nandapi_test::HostErrorOf;
using nandapi_test::NandApiTest;
using sim::Adr;
using sim::Cmd;
using sim::Din;
using sim::NandCycle;
namespace fpga = sim::fpga;

// The tests drive the hardware layer against a simulated FPGA and four simulated NAND devices,
// then read back registers, host notices and the cycle log of each device. The pin tests call
// Start and InitPins themselves, while the bus-cycle and compare fixtures go through StartOnBus,
// which also powers the devices, pulls CE low and logs each cycle from then on. The compare
// fixtures put page data straight into the devices, begin a page read and clear the logs, so that
// a compare finds the devices ready for data output. Where a call must fail, HostErrorOf hands
// back the host error as an optional.
std::vector<std::string> NoticesFrom(const std::vector<std::string>& all, size_t first) {
    return std::vector<std::string>(all.begin() + static_cast<long>(first), all.end());
}

TEST_F(NandApiTest, InitPinsOnTheAcceleratedFpgaRoutesThisBuildsPins) {
    ASSERT_FALSE(Start(0xF111, 6));
    // Start may already have raised notices, so only those from this index on are compared.
    const size_t before = Host().Notices().size();
    m_api->InitPins(kCE, kWE, kOE, kALE, kCLE);
    // A control pin maps to the bit of its number less 160: ALE 188 gives bit 28, CLE 189 bit 29
    // and OE 187 bit 27. Together they are the 0x38000000 expected in m_SwitchMask[1].
    EXPECT_EQ(m_api->m_AleMask, 0x10000000u);
    EXPECT_EQ(m_api->m_CleMask, 0x20000000u);
    // Routed OE, the ALE and CLE bits; WE 10 is a strobe pin.
    EXPECT_EQ(m_api->m_SwitchMask[1], 0x38000000u);
    EXPECT_EQ(m_api->m_SwitchMask[2], 0x2u);
    EXPECT_EQ(Fpga().Get(fpga::SM_PIN_ROUTE), 0x00400000u | 0x02000000u | 0x0C000000u);
    // The 16-bit pin-mode access is the upper half of the 32-bit register.
    EXPECT_EQ(Fpga().Get(fpga::PIN_MODE) >> 16, 0x0800u);
    // The whole list is compared, so an extra notice or another order fails too. The first
    // argument of NandPinsSet is 16 although kCE is 8; the other four are the pin numbers as
    // passed.
    EXPECT_EQ(NoticesFrom(Host().Notices(), before),
              (std::vector<std::string>{"NandPinsSet(16,10,187,188,189)", "PinModeSet(188,1,0)", "PinModeSet(189,1,0)",
                                        "PinModeSet(8,1,1)", "PinModeSet(10,4,1)", "PinModeSet(187,4,1)"}));
    // 0x30000000 is m_AleMask | m_CleMask of this wiring, and InitPins must leave neither line
    // raised.
    EXPECT_EQ(Fpga().Get(fpga::NAND_CTRL) & 0x30000000u, 0u);
}

TEST_F(NandApiTest, InitPinsOnTheStandardFpgaTakesTheControlRegisterBitsOfThePins) {
    ASSERT_FALSE(Start(0x0008, 0));
    // The reverse of the wiring above: WE 186 is the routed pin (186 - 160 = bit 26, 0x04000000)
    // and OE 9 the strobe pin. Strobe pin 9 gives bit 0 of m_SwitchMask[2], where pin 10 gave bit
    // 1.
    m_api->InitPins(kCE, PIN_NAME_E(186), PIN_NAME_E(9), PIN_NAME_E(170), PIN_NAME_E(161));
    EXPECT_EQ(m_api->m_AleMask, 1u << 10);
    EXPECT_EQ(m_api->m_CleMask, 1u << 1);
    // The standard FPGA routes no ALE or CLE to the sequencer.
    EXPECT_EQ(m_api->m_SwitchMask[1], 0x04000000u);
    EXPECT_EQ(m_api->m_SwitchMask[2], 0x1u);
    EXPECT_EQ(Fpga().Get(fpga::PIN_MODE) >> 16, 0x0100u);
}

TEST_F(NandApiTest, InitPinsOnLegacyWiringSetsTheLegacyBusUp) {
    ASSERT_FALSE(Start(0x0008, 0, true));
    // The start values make both directions visible: PIN_CTRL must gain its low six bits and lose
    // bits 6 and 7, and PIN_CTRL2 must lose bits 0 and 1 but keep the other six.
    Fpga().Set(fpga::PIN_CTRL, 0x000000C0);
    Fpga().Set(fpga::PIN_CTRL2, 0x00FF);
    const size_t before = Host().Notices().size();
    m_api->InitPins(kCE, PIN_NAME_E(166), PIN_NAME_E(167), PIN_NAME_E(165), PIN_NAME_E(164));
    EXPECT_EQ(Fpga().Get(fpga::PIN_CTRL), 0x0000003Fu);
    EXPECT_EQ(Fpga().Get(fpga::PIN_CTRL2), 0x00FCu);
    // NAND address mode (bit 8) and legacy wiring (bit 4).
    EXPECT_EQ(Fpga().Get(fpga::ADDR_MODE), 0x0110u);
    EXPECT_EQ(m_api->m_CleMask, 0x10u);
    EXPECT_EQ(m_api->m_AleMask, 0x20u);
    // Pins 164 to 167 are bits 4 to 7, so all four control lines are in this one mask.
    EXPECT_EQ(m_api->m_SwitchMask[1], 0xF0u);
    // There are no PinModeSet notices here; on legacy wiring NandPinsSet is all the host hears.
    EXPECT_EQ(NoticesFrom(Host().Notices(), before), (std::vector<std::string>{"NandPinsSet(16,166,167,165,164)"}));
}

TEST_F(NandApiTest, InitPinsOnLegacyWiringAcceptsOnlyTheLegacyPins) {
    ASSERT_FALSE(Start(0x0008, 0, true));
    // These pins are accepted on the accelerated FPGA. Here they raise ERR_INTERNAL, not the
    // ERR_NOT_SUPPORTED that a bad pin gives on the other wirings.
    auto error = HostErrorOf([&] { m_api->InitPins(kCE, kWE, kOE, kALE, kCLE); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, "legacy wiring takes only its own WE, OE, ALE and CLE pins");
}

struct PinCase {
    const char* name;
    uint16_t version;
    // Plain integers, cast at the call, in the order InitPins takes them after CE.
    int we, oe, ale, cle;
    const char* message;
};

class RejectedPinTest : public NandApiTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(RejectedPinTest, IsNotSupported) {
    const PinCase& c = GetParam();
    // Start has to succeed first, so that the error checked below can come only from InitPins.
    ASSERT_FALSE(Start(c.version, 6));
    auto error = HostErrorOf(
        [&] { m_api->InitPins(kCE, PIN_NAME_E(c.we), PIN_NAME_E(c.oe), PIN_NAME_E(c.ale), PIN_NAME_E(c.cle)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_NOT_SUPPORTED);
    EXPECT_EQ(error->message, c.message);
}

// Each row holds a single bad pin, so the message must name that one. On 0xF111 pin 187 is good
// for OE but not for WE, and ALE and CLE cannot take each other's pin. On the standard FPGA 150
// and 192 lie outside 160 to 191, the numbers that map to bits 0 to 31.
INSTANTIATE_TEST_SUITE_P(
    Pins, RejectedPinTest,
    ::testing::Values(PinCase{"OE", 0xF111, 10, 7, 188, 189, "unsupported setting for OE pin"},
                      PinCase{"WE", 0xF111, 187, 187, 188, 189, "unsupported setting for WE pin"},
                      PinCase{"ALE189", 0xF111, 10, 187, 189, 189, "unsupported setting for ALE pin"},
                      PinCase{"CLE188", 0xF111, 10, 187, 188, 188, "unsupported setting for CLE pin"},
                      PinCase{"StandardALE", 0x0008, 10, 187, 150, 189, "unsupported setting for ALE pin"},
                      PinCase{"StandardCLE", 0x0008, 10, 187, 188, 192, "unsupported setting for CLE pin"}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

TEST_F(NandApiTest, LegacyChipEnableDrivesTheActiveDutsLowAndAllHigh) {
    ASSERT_FALSE(Start(0x0008, 0, true));
    m_api->InitPins(kCE, PIN_NAME_E(166), PIN_NAME_E(167), PIN_NAME_E(165), PIN_NAME_E(164));
    Fpga().Set(fpga::DUT_CTRL, 0x5000);  // DUTs 0 and 2 active
    // All four chip enables start high, so a line that is pulled low shows as a cleared bit.
    Fpga().Set(fpga::NAND_CTRL, 0x0F);
    m_api->PinSet(kCE, PIN_LOW);
    // DUT i is active by bit 12 + i of DUT_CTRL, and its chip enable is bit i here: 0x0F without
    // bits 0 and 2 is 0x0A.
    EXPECT_EQ(Fpga().Get(fpga::NAND_CTRL), 0x0Au);
    m_api->PinSet(kCE, PIN_HIGH);
    EXPECT_EQ(Fpga().Get(fpga::NAND_CTRL), 0x0Fu);
    // Level 2 is neither low nor high and must be refused, not taken as high.
    auto error = HostErrorOf([&] { m_api->PinSet(kCE, PIN_LEVEL_E(2)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "unsupported level for the CE pin");
}

TEST_F(NandApiTest, PinsGoToTheHostWithoutLegacyWiring) {
    ASSERT_FALSE(Start(0xF111, 6));
    m_api->PinSet(kCE, PIN_LOW);
    m_api->PinSet(PIN_NAME_E(35), PIN_HIGH);
    // The two notices are counted from the end, so the second PinSet must have raised exactly one.
    // CE arrives as pin 8 here.
    EXPECT_EQ(Host().Notices().back(), "PinSet(35,1,0,0)");
    EXPECT_EQ(Host().Notices()[Host().Notices().size() - 2], "PinSet(8,0,0,0)");
}

class BusCycleTest : public NandApiTest {
protected:
    void SetUp() override { StartOnBus(); }
};

TEST_F(BusCycleTest, ProgramCyclesReachEachDutWithItsOwnRow) {
    // The rows differ between DUTs in both bytes, so a byte sent to the wrong DUT shows. DUT 1's
    // 0x0281 goes out as 0x81 then 0x02, and is 641 = block 10, page 1 at 64 pages a block.
    const uint32_t rows[4] = {0x0140, 0x0281, 0x03C2, 0x1003};
    // Bytes in the target's memory order: each word high byte first.
    alignas(4) const uint8_t data[10] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F, 0x1E};
    Command(0x80);
    PageAddress(rows);
    m_api->DataWriteBuff16(data, 4);        // aligned: read as 32-bit words
    // The count is in words, so this sends bytes 2 to 7. The fifth word of data, 0x0F1E, belongs
    // to neither call and would show in the log if a walk ran too far.
    m_api->DataWriteBuff16(data + 2, 3);    // three words: word by word
    Command(0x10);
    for (int i = 0; i < 4; ++i) {
        const std::vector<NandCycle> expected = {
            Cmd(0x80), Adr(0x00), Adr(0x00), Adr(rows[i] & 0xFF), Adr(rows[i] >> 8),
            Din(0x1234), Din(0x5678), Din(0x9ABC), Din(0xDEF0), Din(0x5678), Din(0x9ABC), Din(0xDEF0), Cmd(0x10)};
        EXPECT_EQ(Device(i).CycleLog(), expected) << "DUT " << i << ": " << sim::FormatCycles(Device(i).CycleLog());
        // The program started by 0x10 needs simulated time before the page can be looked at.
        WaitUs(300);
        const auto words = Device(i).PageWords(rows[i] / 64, rows[i] % 64);
        EXPECT_EQ(words[0], 0x1234);
        // The two calls wrote 4 + 3 = 7 words, so word 6 is the last one programmed and word 7 is
        // still erased.
        EXPECT_EQ(words[6], 0xDEF0);
        EXPECT_EQ(words[7], 0xFFFF);
    }
    EXPECT_TRUE(Anomalies().empty()) << ::testing::PrintToString(Anomalies());
}

TEST_F(BusCycleTest, ByteWritesKeepMemoryOrderOnBothWalks) {
    alignas(4) const uint8_t data[9] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
    m_api->DataWriteBuff8(data, 8);      // aligned length and address: the word walk
    m_api->DataWriteBuff8(data, 6);      // 6 bytes: byte by byte
    m_api->DataWriteBuff8(data + 1, 8);  // unaligned address: byte by byte
    m_api->DataWriteBuff8(data, 0);      // nothing
    std::vector<NandCycle> expected;
    // One stretch per call, in call order. The word walk has to put each 32-bit word out as its
    // four bytes in memory order, and the call with length 0 adds no cycle.
    for (int k = 0; k < 8; ++k) expected.push_back(Din(data[k]));
    for (int k = 0; k < 6; ++k) expected.push_back(Din(data[k]));
    for (int k = 1; k < 9; ++k) expected.push_back(Din(data[k]));
    EXPECT_EQ(Device(0).CycleLog(), expected) << sim::FormatCycles(Device(0).CycleLog());
}

TEST_F(BusCycleTest, DisabledDutsSeeNoGangCyclesButTheAddressCycleReachesAll) {
    // Only DUTs 0 and 2 are enabled, so the command reaches DUT 0 but not DUTs 1 and 3.
    m_api->m_DutEnableReg = uint16_t{0x0005};
    Command(0x70);
    const uint16_t address[4] = {0x11, 0x22, 0x33, 0x44};
    // Each DUT gets its own entry of the array, so DUT 1 logs 0x22 although it is disabled.
    m_api->AddrWriteSet(address);
    EXPECT_EQ(Device(0).CycleLog(), (std::vector<NandCycle>{Cmd(0x70), Adr(0x11)}));
    EXPECT_EQ(Device(1).CycleLog(), (std::vector<NandCycle>{Adr(0x22)}));
    EXPECT_EQ(Device(3).CycleLog(), (std::vector<NandCycle>{Adr(0x44)}));
    // The enable and the address registers are as before the cycle.
    EXPECT_EQ(Fpga().Get(fpga::DUT_ENABLE), 0x0005u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Fpga().Get(fpga::DUT_ADDR0 + 2 * i), 0u);
}

// A page read back on four DUTs whose data differ from the expected words.
class CompareTest : public BusCycleTest {
protected:
    static constexpr uint32_t kBlock = 12;
    static constexpr uint32_t kPage = 5;
    static constexpr int kWords = 8;

    void SetUp() override {
        BusCycleTest::SetUp();
        // Words 0x1111 to 0x8888, stored high byte first as the layer's buffers hold them. All
        // eight differ, so a compare that is off by a word cannot pass.
        for (int k = 0; k < kWords; ++k) StoreBE16(expected + 2 * k, static_cast<uint16_t>(0x1111 * (k + 1)));
    }
    // DUT i's page: the expected words with word k XORed by flips[i][k].
    void Program(const uint16_t flips[4][kWords]) {
        for (int i = 0; i < 4; ++i) {
            // The rest of the page stays erased; the tests compare only the first kWords words.
            std::vector<uint16_t> words(1056, 0xFFFF);
            for (int k = 0; k < kWords; ++k) words[k] = LoadBE16(expected + 2 * k) ^ flips[i][k];
            Device(i).SetPageWords(kBlock, kPage, words);
        }
        const uint32_t row = kBlock * 64 + kPage;
        // All DUTs read the same row, so the flips are the only difference between them.
        const uint32_t rows[4] = {row, row, row, row};
        StartPageRead(rows);
        // The command and address cycles of the read are dropped, leaving only what the compare
        // itself causes.
        for (int i = 0; i < 4; ++i) Device(i).ClearCycleLog();
    }
    alignas(4) uint8_t expected[2 * kWords];
};

TEST_F(CompareTest, MismatchBitsNameTheDifferingDutsAndDataRegistersHoldTheirWords) {
    // DUT 1 differs only in the last word and DUT 2 only in the first, so a mismatch has to be
    // kept from the first word to the end and still be caught in the last.
    const uint16_t flips[4][kWords] = {{0}, {0, 0, 0, 0, 0, 0, 0, 0x0100}, {0x8000}, {0}};
    Program(flips);
    EXPECT_EQ(m_api->DataCompareBuff16(expected, kWords), 0x6);
    // The data registers hold the last word read, not the one that failed: DUT 1 shows 0x8988,
    // while DUT 2 shows a matching 0x8888 although its bit is set in the result.
    EXPECT_EQ(m_api->m_DutDataReg[1].Read(), 0x8888 ^ 0x0100);
    EXPECT_EQ(m_api->m_DutDataReg[2].Read(), 0x8888);
    EXPECT_EQ(m_api->m_DutDataReg[0].Read(), 0x8888);
    // Each compare is one read cycle per word on every DUT.
    EXPECT_EQ(Device(3).CycleLog().size(), static_cast<size_t>(kWords));
    // With no words the result is 0; the mismatches of the call before are not carried over.
    EXPECT_EQ(m_api->DataCompareBuff16(expected, 0), 0);
}

TEST_F(CompareTest, MaskedBitsAreNotCompared) {
    const uint16_t flips[4][kWords] = {{0}, {0, 0, 0, 0, 0, 0, 0, 0x0100}, {0x8000}, {0}};
    Program(flips);
    // A set bit at the address the host gives takes that data line out of the compare. 0x8100 is
    // 0x8000 | 0x0100, exactly the two flipped bits.
    HwReg16(Host().AuxPortAddrGet()).Write(0x8100);
    EXPECT_EQ(m_api->DataCompareBuff16(expected, kWords), 0);
}

struct CountCase {
    // The limit is for the sum of a DUT's wrong bits over the whole call, not for one word.
    int max_bits;
    uint16_t result;
    uint32_t first_fail[4];  // kUntouched where the DUT stays within the limit
};
// Marks entries that the compare must not write.
constexpr uint32_t kUntouched = 0xDEADBEEF;

class CountingCompareTest : public CompareTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountingCompareTest, FlagsTheDutsPastTheLimitAndWhereTheyPassedIt) {
    // DUT 1: one bit in word 2. DUT 2: two bits in word 1, one in word 3, three in word 6.
    const uint16_t flips[4][kWords] = {{0}, {0, 0, 0x0004}, {0, 0x0300, 0, 0x8000, 0, 0, 0x0007}, {0}};
    Program(flips);
    uint32_t first_fail[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(m_api->DataCompareBuff16(expected, kWords, GetParam().max_bits, first_fail), GetParam().result);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(first_fail[i], GetParam().first_fail[i]) << "DUT " << i;
}

// An entry holds the word index in its low bits and the bit count so far from bit 24 up. DUT 2's
// total runs 2 at word 1, 3 at word 3 and 6 at word 6. Limit 2 is passed at word 3 with 3 bits and
// limit 3 at word 6 with 6, while limit 6 is reached but not passed, so nothing is flagged.
INSTANTIATE_TEST_SUITE_P(
    Limits, CountingCompareTest,
    ::testing::Values(CountCase{0, 0x6, {kUntouched, 2 | 1u << 24, 1 | 2u << 24, kUntouched}},
                      CountCase{1, 0x4, {kUntouched, kUntouched, 1 | 2u << 24, kUntouched}},
                      CountCase{2, 0x4, {kUntouched, kUntouched, 3 | 3u << 24, kUntouched}},
                      CountCase{3, 0x4, {kUntouched, kUntouched, 6 | 6u << 24, kUntouched}},
                      CountCase{6, 0x0, {kUntouched, kUntouched, kUntouched, kUntouched}}));

TEST_F(CompareTest, CountingCompareWithoutFirstFailWordsStillCounts) {
    const uint16_t flips[4][kWords] = {{0x0001}, {0}, {0}, {0}};
    Program(flips);
    // The array is optional; with a null pointer the result must still flag DUT 0.
    EXPECT_EQ(m_api->DataCompareBuff16(expected, kWords, 0, nullptr), 0x1);
}

// The same on a gang of x8 devices: bytes, 8 bits counted.
class ByteCompareTest : public NandApiTest {
protected:
    void SetUp() override {
        // The bus width has to be in config before StartOnBus, which builds the devices from it.
        for (auto& dut : config.nand.duts) dut.device.geometry.bus_width = 8;
        StartOnBus();
    }
};

TEST_F(ByteCompareTest, CountsTheLowEightBitsOfEachDut) {
    alignas(4) const uint8_t expected[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
    for (int i = 0; i < 4; ++i) {
        std::vector<uint16_t> words(1056, 0xFF);
        // Each entry of the page holds one byte on an x8 device.
        for (int k = 0; k < 8; ++k) words[k] = expected[k];
        if (i == 3) words[5] ^= 0x81;  // two bits
        if (i == 0) words[7] ^= 0x01;
        Device(i).SetPageWords(3, 0, words);
    }
    const uint32_t rows[4] = {192, 192, 192, 192};
    StartPageRead(rows);
    EXPECT_EQ(m_api->DataCompareBuff8(expected, 8), 0x9);
    // The compare above has read past these bytes, so the page read is started again before the
    // next one.
    StartPageRead(rows);
    uint32_t first_fail[4] = {0, 0, 0, 0};
    // DUT 0 has one wrong bit and stays within the limit of 1. DUT 3 has two in byte 5 and passes
    // it, so its entry counts bytes, and DUT 0's keeps its 0.
    EXPECT_EQ(m_api->DataCompareBuff8(expected, 8, 1, first_fail), 0x8);
    EXPECT_EQ(first_fail[3], 5 | 2u << 24);
    EXPECT_EQ(first_fail[0], 0u);
    StartPageRead(rows);
    EXPECT_EQ(m_api->DataCompareBuff8(expected + 1, 6), 0xF) << "shifted data differs everywhere";
}

class ExtPinTest : public NandApiTest {};

TEST_F(ExtPinTest, EnableBuildsTheFieldsFromTheSocketFlags) {
    ASSERT_FALSE(Start(0xF111, 5));
    // The flags must be set before ExtPinEnable, which builds the fields from them.
    Fpga().Set(fpga::SKT_CTRL, (1u << 2) | (1u << 3) | (1u << 15));
    m_api->ExtPinEnable(true);
    EXPECT_EQ(Fpga().Get(fpga::EXT_PIN), 0x000F0000u | 0x0000000Fu | 0x00F00000u);
    EXPECT_EQ(Fpga().Get(fpga::SKT_CTRL), (1u << 2) | (1u << 3) | (1u << 15) | 0x4000u);
    m_api->ExtPinSet(PIN_NAME_E(226), PIN_HIGH, 0x5);
    m_api->ExtPinSet(PIN_NAME_E(26), PIN_HIGH, 0xA);
    m_api->ExtPinSet(PIN_NAME_E(225), PIN_LOW, 0x3);
    // Bit i of the last argument picks DUT i in a four-bit field. Pin 225 low with 0x3 turns 0xF
    // into 0xC, and pin 226 high with 0x5 gives 0x50. Pin 26 goes high in a field that is already
    // all ones, so it changes nothing.
    EXPECT_EQ(Fpga().Get(fpga::EXT_PIN), 0x000F0000u | 0x0000000Cu | 0x00F00000u | 0x50u);
    m_api->ExtPinEnable(false);
    EXPECT_EQ(Fpga().Get(fpga::SKT_CTRL) & 0x4000u, 0u);
}

TEST_F(ExtPinTest, ChipEnablePerDutGoesThroughTheExtensionPins) {
    StartOnBus(0xF111, 5);
    Fpga().Set(fpga::SKT_CTRL, 1u << 2);  // CE field, all four high
    m_api->ExtPinEnable(true);
    m_api->ExtPinSet(kCE, PIN_LOW, 0x9);  // DUTs 0 and 3 selected
    // The gang write goes to all DUTs, so it is the chip enables that keep DUTs 1 and 2 from
    // seeing it.
    Command(0xFF);
    EXPECT_EQ(Device(0).CycleLog(), (std::vector<NandCycle>{Cmd(0xFF)}));
    EXPECT_TRUE(Device(1).CycleLog().empty());
    EXPECT_TRUE(Device(2).CycleLog().empty());
    EXPECT_EQ(Device(3).CycleLog(), (std::vector<NandCycle>{Cmd(0xFF)}));
}

struct ExtPinErrorCase {
    const char* name;
    uint8_t revision;
    // Pin and level are integers so that a case can hold values outside the ones the layer knows.
    int pin;
    int level;
    uint32_t code;
};

class ExtPinErrorTest : public NandApiTest, public ::testing::WithParamInterface<ExtPinErrorCase> {};

TEST_P(ExtPinErrorTest, Fails) {
    ASSERT_FALSE(Start(0xF111, GetParam().revision));
    auto error = HostErrorOf([&] { m_api->ExtPinSet(PIN_NAME_E(GetParam().pin), PIN_LEVEL_E(GetParam().level), 1); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, GetParam().code);
    if (GetParam().code == ERR_INTERNAL) {
        EXPECT_EQ(error->message, "assert failed: IsDUTSpecificCESupported()==true");
    } else {
        // Both argument errors share ERR_ARG_RANGE, so only the message tells a bad pin from a bad
        // level.
        EXPECT_EQ(error->message, GetParam().level == PIN_LOW || GetParam().level == PIN_HIGH ? "pin without a DUT-specific field"
                                                                                            : "unsupported pin level");
    }
}

// Revision 4 fails before pin and level matter, as both are valid there. Revision 5 has the
// extension pins but knows no pin 27.
INSTANTIATE_TEST_SUITE_P(Cases, ExtPinErrorTest,
                         ::testing::Values(ExtPinErrorCase{"NoDutSpecificCE", 4, 8, PIN_LOW, ERR_INTERNAL},
                                           ExtPinErrorCase{"UnknownPin", 5, 27, PIN_LOW, ERR_ARG_RANGE},
                                           ExtPinErrorCase{"UnknownLevel", 5, 4, 2, ERR_ARG_RANGE}),
                         [](const ::testing::TestParamInfo<ExtPinErrorCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(NandApiTest, DataPinsAreDrivenWithoutANandCycleOnLegacyWiring) {
    ASSERT_FALSE(Start(0x0008, 0, true));
    m_api->InitPins(kCE, PIN_NAME_E(166), PIN_NAME_E(167), PIN_NAME_E(165), PIN_NAME_E(164));
    // StartOnBus is not used, as it starts without legacy wiring; power and logging are therefore
    // switched on here.
    Prog().Nand().PowerDevices(true);
    for (int i = 0; i < 4; ++i) Device(i).SetLogMode(sim::NandDevice::LogMode::All);
    m_api->SetDataPins(0x5A5A, true);
    m_api->SetDataPins(0, false);
    // Bit 6 is WE (166 - 160). It must end high, since a WE strobe would latch the driven value
    // into the devices.
    EXPECT_EQ(Fpga().Get(fpga::NAND_CTRL) & 0x40u, 0x40u);
    EXPECT_EQ(Fpga().Get(fpga::PIN_CTRL) & 0x40u, 0u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Device(i).CycleLog().empty());
}

TEST_F(NandApiTest, DataPinsAreLeftAloneWithoutLegacyWiring) {
    ASSERT_FALSE(Start(0xF111, 6));
    const uint64_t before = Prog().Bus().Accesses();
    m_api->SetDataPins(0x5A5A, true);
    // The count of bus accesses must not move at all, so not even a register read is allowed.
    EXPECT_EQ(Prog().Bus().Accesses(), before);
}

}  // namespace
