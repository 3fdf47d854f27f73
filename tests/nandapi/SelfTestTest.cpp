// The register and block-RAM self-tests of the sequencer FPGAs against a
// faulty FPGA: each fault gives its failure code.
#include <cstdio>

#include "nandapi/NandApiFixture.h"
#include "sim/fpga/FpgaAddressMap.h"
#include "sim/fpga/NandFpga.h"

namespace {

using nandapi_test::NandApiTest;
namespace fpga = sim::fpga;

// Each case plants a fault in the configuration, lets Start build the simulated FPGA with it and
// run Initialize, and checks the failure code in the host error, or that there is none. The fault
// must be in place before Start, because the programmer is built from the configuration there. One
// test calls Build and Initialize separately, so that it can give registers their values in
// between.
struct RegisterFault {
    const char* name;
    std::vector<fpga::FpgaFaults::StuckRegisterBits> stuck;
    int code;  // 0: the test passes
};

class RegisterSelfTest : public NandApiTest, public ::testing::WithParamInterface<RegisterFault> {};

TEST_P(RegisterSelfTest, NamesTheHighestFailingRegister) {
    config.nand.faults.stuck_registers = GetParam().stuck;
    auto error = Start(0xF111, 6);
    // A case with code 0 expects no error, so it must leave before the error is read.
    if (GetParam().code == 0) {
        EXPECT_FALSE(error) << error->message;
        return;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    char text[64];
    std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d", GetParam().code);
    EXPECT_EQ(error->message, text);
    EXPECT_EQ(error->file, "..\\NANDAPI");
}

// Codes 1 to 7 follow the registers: COMPARE, the four DUT address registers, DUT_ENABLE and
// PIN_CTRL2. DUT 3's address register is 3 * 2 = 6 bytes after DUT 0's and gives 2 + 3 = 5. With
// COMPARE (1) and DUT_ENABLE (6) both faulty, the code is 6.
INSTANTIATE_TEST_SUITE_P(
    Faults, RegisterSelfTest,
    ::testing::Values(RegisterFault{"CompareBit0", {{fpga::COMPARE, 0x0001, 0}}, 1},
                      RegisterFault{"Dut0AddrBit15", {{fpga::DUT_ADDR0, 0, 0x8000}}, 2},
                      RegisterFault{"Dut3AddrBit7", {{fpga::DUT_ADDR0 + 6, 0x0080, 0}}, 5},
                      RegisterFault{"DutEnableBit2", {{fpga::DUT_ENABLE, 0, 0x0004}}, 6},
                      RegisterFault{"PinCtrl2LowByte", {{fpga::PIN_CTRL2, 0x0010, 0}}, 7},
                      // Only the low 8 bits of the last register are compared.
                      RegisterFault{"PinCtrl2HighByte", {{fpga::PIN_CTRL2, 0x1000, 0}}, 0},
                      RegisterFault{"TwoRegisters", {{fpga::COMPARE, 0x0100, 0}, {fpga::DUT_ENABLE, 0x0100, 0}}, 6}),
    [](const ::testing::TestParamInfo<RegisterFault>& info) { return std::string(info.param.name); });

TEST_F(NandApiTest, RegisterSelfTestGivesTheRegistersTheirValuesBack) {
    Build(0xF111, 6);
    // The values are not zero, so a self-test that left its patterns or cleared registers behind
    // would show. The offset + 4 below is DUT 2's address register.
    Fpga().Set(fpga::DUT_ENABLE, 0x000B);
    Fpga().Set(fpga::DUT_ADDR0 + 4, 0x1234);
    Fpga().Set(fpga::PIN_CTRL2, 0x00A5);
    ASSERT_EQ(m_api->Initialize(&Host(), false), 0);
    EXPECT_EQ(Fpga().Get(fpga::DUT_ENABLE), 0x000Bu);
    EXPECT_EQ(Fpga().Get(fpga::DUT_ADDR0 + 4), 0x1234u);
    EXPECT_EQ(Fpga().Get(fpga::PIN_CTRL2), 0x00A5u);
}

struct BramFault {
    const char* name;
    uint16_t version;
    uint8_t revision;
    uint32_t offset;  // from B
    // The level the faulty bit is stuck at; it shows only when the test writes the other level to
    // that cell.
    bool value;
    int code;  // 0: the test passes
};

class BramSelfTest : public NandApiTest, public ::testing::WithParamInterface<BramFault> {};

TEST_P(BramSelfTest, FailsInTheAreaOfTheFaultyCell) {
    const BramFault& c = GetParam();
    // Bit 5 of one cell is faulty, so the code can come only from the area that holds it.
    config.nand.faults.bram_stuck_bits = {{c.offset, 5, c.value}};
    auto error = Start(c.version, c.revision);
    if (c.code == 0) {
        EXPECT_FALSE(error) << error->message;
        return;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    char text[64];
    std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %d", c.code);
    EXPECT_EQ(error->message, text);
    EXPECT_EQ(Host().LiveAllocations(), 0u) << "the pattern buffer goes back to the host heap";
}

// The same faulty cell in BRAM3 gives code 2 at revision 6 and goes unnoticed at revision 3. The
// second buffer and the RAM of the 0xF112 FPGA share code 2, so a code has to be read together
// with the FPGA version.
INSTANTIATE_TEST_SUITE_P(
    Faults, BramSelfTest,
    ::testing::Values(BramFault{"FirstBuffer", 0xF111, 6, fpga::BRAM + 0x123C, true, 1},
                      BramFault{"SecondBuffer", 0xF111, 6, fpga::BRAM3 + 0x0800, true, 2},
                      // Below revision 4 the second buffer is not tested.
                      BramFault{"SecondBufferOldRevision", 0xF111, 3, fpga::BRAM3 + 0x0800, true, 0},
                      // The address sets are only in the pattern phase.
                      BramFault{"AddressSet", 0xF116, 1, fpga::SM_NAND_ADDR + 0x24, true, 51},
                      BramFault{"QzRam", 0xF112, 3, fpga::BRAM_QZ + 0x4700, true, 2}),
    [](const ::testing::TestParamInfo<BramFault>& info) { return std::string(info.param.name); });

}  // namespace
