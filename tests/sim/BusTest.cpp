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

// A poll and a block copy served in one call must charge and count every
// access as the single accesses do, and see the value change at the same read.
// The register here reads 1 until `edge_ns`, then 0 (a hook that says so).
struct RunCase {
    const char* name;
    uint64_t edge_ns;
    uint32_t max_reads;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

struct PolledBus {
    explicit PolledBus(uint64_t edge_ns) {
        bus.Map(fpga::FPGA_BASE, fpga::REG_BLOCK_SIZE, regs, "FPGA registers");
        regs.Define(fpga::SM_CTRL, 4, "SM_CTRL");
        regs.OnRead(fpga::SM_CTRL, [this, edge_ns](uint32_t) { return clock.NowNs() < edge_ns ? 1u : 0u; });
        regs.OnSteady(fpga::SM_CTRL, [edge_ns](uint64_t now) { return now < edge_ns ? edge_ns : UINT64_MAX; });
        clock.Set(1000);
    }
    sim::SimClock clock;
    sim::SimTiming timing;
    sim::AddressMapBus bus{clock, timing};
    fpga::FpgaRegisters regs{bus};
};

class BusRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(BusRunTest, PollInOneCallEqualsItsSingleReads) {
    PolledBus fast(GetParam().edge_ns), single(GetParam().edge_ns);
    sim::SingleAccessBus one_by_one(single.bus);
    const uint32_t addr = fpga::Addr(fpga::SM_CTRL);
    const uint32_t a = fast.bus.ReadUntil(addr, 4, 0xFF, 0, GetParam().max_reads);
    const uint32_t b = one_by_one.ReadUntil(addr, 4, 0xFF, 0, GetParam().max_reads);
    EXPECT_EQ(a, b);
    EXPECT_EQ(fast.clock.NowNs(), single.clock.NowNs());
    EXPECT_EQ(fast.bus.Accesses(), single.bus.Accesses());
}

INSTANTIATE_TEST_SUITE_P(Edges, BusRunTest,
                         ::testing::Values(RunCase{"ReadyAtOnce", 0, 100}, RunCase{"EdgeBetweenReads", 5'100, 100},
                                           RunCase{"EdgeOnARead", 5'000, 100}, RunCase{"EdgeAfterTheLastRead", 900'000, 100},
                                           RunCase{"EdgeOnTheLastRead", 21'000, 100}, RunCase{"NoReads", 5'000, 0},
                                           RunCase{"NeverReady", UINT64_MAX, 1'000'001}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BusRunTest, BlockCopyInOneCallEqualsItsSingleWritesAndFallsBackOutsideTheDevice) {
    struct Ram : sim::BusDevice {
        uint32_t Read(uint32_t offset, unsigned) override { return mem.at(offset / 4); }
        void Write(uint32_t offset, uint32_t value, unsigned) override { mem.at(offset / 4) = value; }
        bool WriteRunBE(uint32_t offset, const uint8_t* src, uint32_t count, unsigned width) override {
            for (uint32_t k = 0; k < count; ++k)
                mem.at(offset / 4 + k) = sim::LoadBE(src + k * width, width);
            ++runs;
            return true;
        }
        std::vector<uint32_t> mem = std::vector<uint32_t>(8, 0);
        int runs = 0;
    };
    const uint8_t bytes[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (uint32_t count : {8u, 10u}) {  // 10: two words past the device
        sim::SimClock c1, c2;
        sim::SimTiming timing;
        sim::AddressMapBus fast(c1, timing), single(c2, timing);
        Ram r1, r2;
        fast.Map(0x1000, 32, r1, "ram");
        single.Map(0x1000, 32, r2, "ram");
        sim::SingleAccessBus one_by_one(single);
        fast.WriteRunBE(0x1000, bytes, count, 4);
        one_by_one.WriteRunBE(0x1000, bytes, count, 4);
        EXPECT_EQ(r1.mem, r2.mem);
        EXPECT_EQ(r1.mem[1], 0x05060708u);
        EXPECT_EQ(c1.NowNs(), c2.NowNs());
        EXPECT_EQ(fast.Accesses(), single.Accesses());
        EXPECT_EQ(fast.Anomalies().size(), single.Anomalies().size());
        EXPECT_EQ(r1.runs, count == 8 ? 1 : 0) << count;
        EXPECT_EQ(r2.runs, 0);
    }
}
