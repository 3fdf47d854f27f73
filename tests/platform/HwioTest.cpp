#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/hwio.h"

namespace {

// A bus that records every access and keeps values in a map.
class RecordingBus : public hw::Bus {
public:
    struct Access {
        char kind;
        uint32_t addr;
        uint32_t value;
        unsigned width;
    };
    uint32_t Read(uint32_t addr, unsigned width) override {
        uint32_t v = mem[addr];
        log.push_back({'R', addr, v, width});
        return v;
    }
    void Write(uint32_t addr, uint32_t value, unsigned width) override {
        mem[addr] = value;
        log.push_back({'W', addr, value, width});
    }
    void Spin(uint32_t turns) override { spun += turns; }
    std::map<uint32_t, uint32_t> mem;
    std::vector<Access> log;
    uint64_t spun = 0;
};

class HwioTest : public ::testing::Test {
protected:
    void SetUp() override { hw::InstallBus(&bus); }
    void TearDown() override { hw::InstallBus(nullptr); }
    RecordingBus bus;
};

TEST_F(HwioTest, RegisterReadModifyWriteUsesItsWidth) {
    HwReg16 reg(0x1000);
    bus.mem[0x1000] = 0x0003;
    reg |= 0x100;
    reg &= static_cast<uint16_t>(~0x1);
    ASSERT_EQ(bus.log.size(), 4u);
    EXPECT_EQ(bus.log[1].kind, 'W');
    EXPECT_EQ(bus.log[1].value, 0x103u);
    EXPECT_EQ(bus.log[3].value, 0x102u);
    for (const auto& a : bus.log) EXPECT_EQ(a.width, 2u);
}

TEST_F(HwioTest, PointerIndexingStepsByElementWidth) {
    HwPtr<uint32_t> ram(0x2000);
    ram[3] = 0xDEADBEEF;
    EXPECT_EQ(bus.mem[0x200C], 0xDEADBEEFu);
    HwPtr<uint16_t> half = ram.As<uint16_t>() + 2;
    EXPECT_EQ(half.Addr(), 0x2004u);
    EXPECT_EQ((ram + 4).ByteDistance(ram), 16);
}

TEST_F(HwioTest, SpinWaitReachesTheBus) {
    hw::SpinWait(25);
    hw::SpinWait(5);
    EXPECT_EQ(bus.spun, 30u);
}

}  // namespace
