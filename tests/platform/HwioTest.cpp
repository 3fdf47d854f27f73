#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "platform/hwio.h"

namespace {

// A bus that records every access and keeps values in a map; a port with
// queued values answers them in turn (then what the map holds).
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
        std::deque<uint32_t>& q = queued[addr];
        if (!q.empty()) {
            v = q.front();
            q.pop_front();
        }
        log.push_back({'R', addr, v, width});
        return v;
    }
    void Write(uint32_t addr, uint32_t value, unsigned width) override {
        mem[addr] = value;
        log.push_back({'W', addr, value, width});
    }
    void Spin(uint32_t turns) override { spun += turns; }
    std::map<uint32_t, uint32_t> mem;
    std::map<uint32_t, std::deque<uint32_t>> queued;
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

// On the target these calls are their loops of single accesses; a bus that
// serves them in one call must give what the loops give.
TEST_F(HwioTest, PortCopyKeepsTheLowBytesOfEachReadHighByteFirst) {
    const HwReg16 port(0x3000);
    bus.queued[0x3000] = {0x12AB, 0x34CD, 0x56EF};
    uint8_t x16[6] = {};
    hw::CopyFromPort(port, x16, 3, 2);
    EXPECT_EQ(std::vector<uint8_t>(x16, x16 + 6), (std::vector<uint8_t>{0x12, 0xAB, 0x34, 0xCD, 0x56, 0xEF}));
    bus.queued[0x3000] = {0x12AB, 0x34CD};
    uint8_t x8[3] = {0, 0, 0x77};
    hw::CopyFromPort(port, x8, 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(x8, x8 + 3), (std::vector<uint8_t>{0xAB, 0xCD, 0x77}));
    ASSERT_EQ(bus.log.size(), 5u);
    for (const auto& a : bus.log) EXPECT_TRUE(a.kind == 'R' && a.addr == 0x3000 && a.width == 2);
}

TEST_F(HwioTest, PollSpinsAfterEachReadThatDoesNotMatch) {
    const HwReg16 status(0x3004);
    bus.queued[0x3004] = {0x0F, 0x03, 0x00, 0x05};
    EXPECT_EQ(hw::PollUntil<uint16_t>(status, 0xFFFF, 0, 10, 7), 0u);
    EXPECT_EQ(bus.log.size(), 3u);
    EXPECT_EQ(bus.spun, 14u);
    bus.queued[0x3004] = {0x0F, 0x03};
    bus.mem[0x3004] = 0x01;
    EXPECT_EQ(hw::PollUntil<uint16_t>(status, 0xFFFF, 0, 4, 7), 0x01u);  // every poll busy: the last value
    EXPECT_EQ(bus.log.size(), 7u);
    EXPECT_EQ(bus.spun, 42u);
}

}  // namespace
