// The bus, the FPGA register file, the memory controller and the CPU.
#include <gtest/gtest.h>

#include "platform/hwio.h"
#include "platform/ppc.h"
#include "sim/SimCpu.h"
#include "sim/fpga/FpgaAddressMap.h"
#include "sim/fpga/FpgaRegisters.h"
#include "sim/fpga/MemController.h"

namespace {

namespace fpga = sim::fpga;

class BusTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus.Map(fpga::FPGA_BASE, fpga::REG_BLOCK_SIZE, regs, "FPGA registers");
        bus.Map(fpga::MEMCTRL_ADDR, fpga::MEMCTRL_SIZE, memctrl, "memory controller");
        hw::InstallBus(&bus);
        ppc::InstallCpu(&cpu);
    }
    void TearDown() override {
        hw::InstallBus(nullptr);
        ppc::InstallCpu(nullptr);
    }

    sim::SimClock clock;
    sim::SimTiming timing;
    sim::AddressMapBus bus{clock, timing};
    fpga::FpgaRegisters regs{bus};
    fpga::MemController memctrl{bus};
    sim::SimCpu cpu{fpga::IMMR_VALUE};
};

TEST_F(BusTest, AccessesAndSpinsCostVirtualTime) {
    HwReg16 dut(fpga::Addr(fpga::DUT_CTRL));
    dut = 0x1234;
    EXPECT_EQ(dut.Read(), 0x1234);
    EXPECT_EQ(clock.NowNs(), 2 * timing.bus_access_ns);
    hw::SpinWait(10);
    EXPECT_EQ(clock.NowNs(), 2 * timing.bus_access_ns + 10 * timing.spin_turn_ns);
}

TEST_F(BusTest, UnknownAddressesAreAnomaliesAndReadZero) {
    HwReg32 nowhere(0x12345678);
    EXPECT_EQ(nowhere.Read(), 0u);
    nowhere = 5;
    HwReg16 gap(fpga::Addr(0x7E));  // inside the block, no register
    EXPECT_EQ(gap.Read(), 0u);
    HwReg32 wide(fpga::Addr(fpga::DUT_CTRL));  // 32-bit access over two 16-bit registers
    EXPECT_EQ(wide.Read(), 0u);
    auto anomalies = bus.Anomalies();
    ASSERT_EQ(anomalies.size(), 4u);
    EXPECT_EQ(anomalies[0].addr, 0x12345678u);
    EXPECT_EQ(anomalies[1].kind, 'W');
    EXPECT_EQ(anomalies[2].addr, fpga::Addr(0x7E));
    EXPECT_EQ(bus.DeviceAt(fpga::Addr(4)), "FPGA registers");
}

TEST_F(BusTest, HalfAccessOfAWideRegisterIsBigEndian) {
    HwReg32 mode(fpga::Addr(fpga::PIN_MODE));
    HwReg16 upper(fpga::Addr(fpga::PIN_MODE));
    HwReg16 lower(fpga::Addr(fpga::PIN_MODE + 2));
    mode = 0x11223344;
    EXPECT_EQ(upper.Read(), 0x1122);
    EXPECT_EQ(lower.Read(), 0x3344);
    upper = 0xAABB;
    EXPECT_EQ(regs.Get(fpga::PIN_MODE), 0xAABB3344u);
    EXPECT_TRUE(bus.Anomalies().empty());
}

TEST_F(BusTest, VersionRegisterIsReadOnlyAndSelectable) {
    regs.SetVersion(fpga::FPGA_QZ, 2);
    HwReg32 version(fpga::Addr(fpga::FPGA_VERSION));
    version = 0;
    EXPECT_EQ(version.Read(), 0x0200F112u);
}

TEST_F(BusTest, HooksAndStuckBits) {
    std::vector<uint32_t> written;
    regs.OnWrite(fpga::GANG_PORT, [&](uint32_t v, uint32_t) { written.push_back(v); });
    regs.OnRead(fpga::GANG_PORT, [](uint32_t) { return 0x5u; });
    HwReg16 gang(fpga::Addr(fpga::GANG_PORT));
    gang = 0x90;
    gang = 0x00;
    EXPECT_EQ(written, (std::vector<uint32_t>{0x90, 0x00}));
    EXPECT_EQ(gang.Read(), 0x5);

    regs.StickBits(fpga::DUT_ENABLE, 0x0100, 0x0001);
    HwReg16 enable(fpga::Addr(fpga::DUT_ENABLE));
    enable = 0x000F;
    EXPECT_EQ(enable.Read(), 0x010E);
}

TEST_F(BusTest, ResourceTableCoversEveryRegisterTheHostHandsOut) {
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 21, 26}) {
        uint32_t addr = fpga::ResourceAddress(static_cast<HW_RES_ID_E>(id));
        ASSERT_NE(addr, 0u) << id;
        EXPECT_EQ(bus.DeviceAt(addr), "FPGA registers") << id;
    }
    EXPECT_EQ(fpga::ResourceAddress(static_cast<HW_RES_ID_E>(10)), 0u);
}

struct BoardCase {
    int board;
    uint32_t br0_base, br3_base;
};

class MemControllerTest : public BusTest, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(MemControllerTest, BoardDecidesWhichChipSelectCarriesTheFpga) {
    memctrl.SetBoard(GetParam().board, 7);
    EXPECT_EQ(ppc::ImmrBase(), fpga::IMMR_VALUE);
    EXPECT_EQ(ppc::MemCtrlReg(ppc::MC_BR0).Read() & 0xFFF00000u, GetParam().br0_base);
    EXPECT_EQ(ppc::MemCtrlReg(ppc::MC_BR3).Read() & 0xFFF00000u, GetParam().br3_base);
    if (GetParam().board != 0) {
        EXPECT_EQ(memctrl.FpgaWaitStates(), 7);
    }
    EXPECT_TRUE(bus.Anomalies().empty());
}

INSTANTIATE_TEST_SUITE_P(Boards, MemControllerTest,
                         ::testing::Values(BoardCase{1, 0xFE000000, fpga::FPGA_BASE},
                                           BoardCase{2, fpga::FPGA_BASE, 0xFE000000},
                                           BoardCase{0, 0xFE000000, 0xFB000000}));

TEST_F(BusTest, InterruptMaskingIsCountedAndNests) {
    uint32_t outer = ppc::MaskExternalInterrupts();
    uint32_t inner = ppc::MaskExternalInterrupts();
    ppc::RestoreExternalInterrupts(inner);
    EXPECT_FALSE(cpu.InterruptsEnabled());
    ppc::RestoreExternalInterrupts(outer);
    EXPECT_TRUE(cpu.InterruptsEnabled());
    EXPECT_EQ(cpu.MaskCalls(), 2u);
    EXPECT_EQ(cpu.RestoreCalls(), 2u);
    EXPECT_EQ(ppc::ReadSpr(1), 0u);
    EXPECT_EQ(cpu.UnknownSprReads(), std::vector<int>{1});
}

}  // namespace
