// Bus helpers of StdNand: the DUT data registers after a gang read, data-cache
// flushes by line, and the chip enables of legacy-wired adapters when sockets
// are switched off and on.
#include "stdnand/StdNandFixture.h"

namespace stdnand_test {
namespace {

using Cycles = std::vector<sim::NandCycle>;

using BusHelpersTest = PoweredUpTest;

TEST_F(BusHelpersTest, GetDutsValueGivesEachDutsWordOfTheLastGangRead) {
    const uint16_t words[4] = {0x1234, 0xA5C3, 0x0F0F, 0x8001};  // by DUT
    uint32_t blocks[4] = {3, 4, 5, 6};
    for (int dut = 0; dut < 4; ++dut) {
        std::vector<uint16_t> page(1056, 0xFFFF);
        page[0] = words[dut];
        Device(4 - dut).SetPageWords(blocks[dut], 2, page);
    }
    ASSERT_EQ(Alg().BlkAddSet(nand_cmd::READ, false, 0, blocks, 2, 500, false), 0);
    Alg().CommandCycle(nand_cmd::READ_CONFIRM);
    ASSERT_EQ(Alg().BusyWait(500, AlgorithmTypes::READ, 0, true), 0);
    Alg().CommandCycle(nand_cmd::READ);
    const uint16_t mismatch = Alg().Nand().m_GangPort;  // one read cycle latches every DUT's word
    (void)mismatch;
    uint16_t out[4] = {0, 0, 0, 0};
    Alg().GetDutsValue(out);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4), std::vector<uint16_t>(words, words + 4));
    EXPECT_TRUE(DeviceAnomalies().empty()) << ::testing::PrintToString(DeviceAnomalies());
}

struct FlushCase {
    const char* name;
    uint32_t pvr;
    uint32_t address;
    uint32_t length;
    std::vector<uint32_t> lines;
};

void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

class FlushCacheTest : public StdNandTest, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(FlushCacheTest, FlushesEveryLineTheRangeTouches) {
    const FlushCase& c = GetParam();
    Prog().Cpu().SetSpr(ppc::SPR_PVR, c.pvr);
    const uint64_t whole = Prog().Cpu().CacheFlushes();
    _FLUSH_CACHE(c.address, c.length);
    EXPECT_EQ(Prog().Cpu().FlushedLines(), c.lines);
    EXPECT_EQ(Prog().Cpu().CacheFlushes(), whole) << "only the range's lines";
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, FlushCacheTest,
    ::testing::Values(FlushCase{"Core0050HasSixteenByteLines", 0x00500001, 0x1008, 0x20, {0x1000, 0x1010, 0x1020}},
                      FlushCase{"Core0020HasSixteenByteLines", 0x00200000, 0x100F, 1, {0x1000}},
                      FlushCase{"OtherCoresHaveThirtyTwoByteLines", 0x00800000, 0x1008, 0x20, {0x1000, 0x1020}},
                      FlushCase{"AlignedRangeEndsOnItsLastLine", 0x00800000, 0x1000, 0x40, {0x1000, 0x1020}},
                      FlushCase{"EmptyRangeFlushesNothing", 0x00500000, 0x1000, 0, {}}));

// An adapter wired the legacy way: CE per DUT in the FPGA's NAND control
// register, the bus strobes on the fixed legacy pins.
constexpr uint32_t kLegacyAdapter = 101;

CVAlgorithm* LegacyAlgoCreate() {
    using namespace SAM_K521Hxxx_BGA;
    static StdNandParamsPins params;
    params = alg_params;
    params.pin_we = static_cast<PIN_NAME_E>(166);
    params.pin_oe = static_cast<PIN_NAME_E>(167);
    params.pin_ale = static_cast<PIN_NAME_E>(165);
    params.pin_cle = static_cast<PIN_NAME_E>(164);
    _parms.adapter_no = kLegacyAdapter;
    StdNand* alg = StdNand::CreateObj(&_parms, _pins, _sects, &params, 0, 0, 0, 0, 0, false);
    return alg != nullptr ? alg->View() : nullptr;
}

class LegacyWiringTest : public BusHelpersTest {
protected:
    AlgoCreator Creator() override { return &LegacyAlgoCreate; }
    // The chip enables as the devices saw them at the last bus cycle, by socket 1..4.
    std::vector<bool> ChipEnables() {
        std::vector<bool> out;
        for (int s = 1; s <= 4; ++s) out.push_back(Device(s).ChipEnabled());
        return out;
    }
};

TEST_F(LegacyWiringTest, SwitchedOffDutsKeepCEHighAndGetCELowWhenSwitchedBackOn) {
    ASSERT_TRUE(Alg().m_bLegacyNandWiring);
    ASSERT_TRUE(Alg().SetDutsState(0x5));  // DUT 1 (socket 3) and DUT 3 (socket 1) off
    EXPECT_EQ(Alg().Nand().m_NandCtrlReg.Read() & 0xF, 0xAu) << "CE bit set = CE high";
    Alg().BusyWait(0, AlgorithmTypes::READ, 0, true);
    EXPECT_EQ(ChipEnables(), (std::vector<bool>{false, true, false, true}));

    ASSERT_TRUE(Alg().SetDutsState(0xFF));
    EXPECT_EQ(Alg().Nand().m_NandCtrlReg.Read() & 0xF, 0x0u);
    LogCommands();
    Alg().BusyWait(0, AlgorithmTypes::READ, 0, true);
    EXPECT_EQ(ChipEnables(), (std::vector<bool>{true, true, true, true}));
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(Device(s).CycleLog(), (Cycles{sim::Cmd(0x70)})) << "socket " << s;
    EXPECT_TRUE(DeviceAnomalies().empty()) << ::testing::PrintToString(DeviceAnomalies());
}

}  // namespace
}  // namespace stdnand_test
