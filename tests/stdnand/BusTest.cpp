// NAND bus sequences and socket helpers: address set-up per style as the
// devices see it, busy waits, socket switching, MisCompare, the single-DUT
// page program, the special-mark template walk and the block translation.
#include "stdnand/StdNandFixture.h"

namespace stdnand_test {
namespace {

using sim::Adr;
using sim::Cmd;
using Cycles = std::vector<sim::NandCycle>;

class BusTest : public PoweredUpTest {
protected:
    // Positions every device on the spare area of a page, as the mark scan does.
    void ReadSpare(uint32_t block, uint32_t page) {
        Alg().CommandCycle(nand_cmd::READ);
        const uint16_t col_lo[4] = {0x00, 0x00, 0x00, 0x00};
        const uint16_t col_hi[4] = {0x04, 0x04, 0x04, 0x04};
        const uint32_t row = block * 64 + page;
        const uint16_t row_lo[4] = {uint16_t(row & 0xFF), uint16_t(row & 0xFF), uint16_t(row & 0xFF), uint16_t(row & 0xFF)};
        const uint16_t row_hi[4] = {uint16_t(row >> 8), uint16_t(row >> 8), uint16_t(row >> 8), uint16_t(row >> 8)};
        Alg().AddressCycle(col_lo);
        Alg().AddressCycle(col_hi);
        Alg().AddressCycle(row_lo);
        Alg().AddressCycle(row_hi);
        Alg().CommandCycle(nand_cmd::READ_CONFIRM);
        ASSERT_EQ(Alg().BusyWait(500, AlgorithmTypes::READ, 0, true), 0);
        Alg().CommandCycle(nand_cmd::READ);
    }
    // Spare words 0..2 of a page on each socket's device.
    void SetSpare(uint32_t block, uint32_t page, int socket, std::vector<uint16_t> spare) {
        std::vector<uint16_t> words(1056, 0xFFFF);
        for (size_t k = 0; k < spare.size(); ++k) words[1024 + k] = spare[k];
        Device(socket).SetPageWords(block, page, words);
    }
};

struct StyleCase {
    uint32_t style;
    bool row_only;
    std::vector<uint16_t> dut0_address;  // DUT 0: block 1, page 5 (row 0x45)
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << "style " << c.style << (c.row_only ? " row only" : ""); }

class AddressStyleTest : public BusTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(AddressStyleTest, DevicesSeeTheCommandAndTheirOwnRow) {
    const StyleCase& c = GetParam();
    Alg().m_AleStyle = c.style;
    LogCommands();
    uint32_t blocks[4] = {1, 2, 3, 0x123};
    ASSERT_EQ(Alg().BlkAddSet(nand_cmd::READ, false, 0, blocks, 5, 500, c.row_only), 0);
    Cycles expected = {Cmd(0x70), Cmd(0x00)};
    for (uint16_t a : c.dut0_address) expected.push_back(Adr(a));
    EXPECT_EQ(Device(4).CycleLog(), expected) << sim::FormatCycles(Device(4).CycleLog());
    // DUT 3 (socket 1): block 0x123, row 0x48C5.
    const Cycles& dut3 = Device(1).CycleLog();
    ASSERT_EQ(dut3.size(), expected.size());
    const size_t row_at = 2 + (c.row_only ? 0 : (c.style <= 1 ? 1 : 2));
    EXPECT_EQ(dut3[row_at], Adr(0xC5));
    EXPECT_EQ(dut3[row_at + 1], Adr(0x48));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, AddressStyleTest,
    ::testing::Values(StyleCase{0, false, {0x00, 0x45, 0x00}}, StyleCase{1, false, {0x00, 0x45, 0x00, 0x00}},
                      StyleCase{2, false, {0x00, 0x00, 0x45, 0x00}}, StyleCase{3, false, {0x00, 0x00, 0x45, 0x00, 0x00}},
                      StyleCase{4, false, {0x00, 0x00, 0x45, 0x00}}, StyleCase{5, false, {0x00, 0x00, 0x45, 0x00, 0x00}},
                      StyleCase{6, false, {0x00, 0x00, 0x45, 0x00, 0x00}}, StyleCase{7, false, {0x00, 0x00, 0x45, 0x00, 0x00}},
                      StyleCase{2, true, {0x45, 0x00}}, StyleCase{0, true, {0x45, 0x00}}, StyleCase{3, true, {0x45, 0x00, 0x00}}));

TEST_F(BusTest, ProgramCommandIsPrecededByAReset) {
    LogCommands();
    uint32_t blocks[4] = {1, 1, 1, 1};
    ASSERT_EQ(Alg().BlkAddSet(nand_cmd::PROGRAM, false, 1, blocks, 0, 500, false), 0);
    EXPECT_EQ(Device(2).CycleLog(),
              (Cycles{Cmd(0x70), Cmd(0xFF), Cmd(0x70), Cmd(0x80), Adr(0), Adr(0), Adr(0x40), Adr(0)}));
    Alg().ResetDevice();
}

TEST_F(BusTest, GenerateDevAddrPacksTheFourDuts) {
    const uint32_t blocks[4] = {1, 2, 3, 4};
    uint32_t record[5] = {9, 9, 9, 9, 9};
    Alg().GenerateDevAddr(blocks, 5, record);
    EXPECT_EQ(std::vector<uint32_t>(record, record + 5), (std::vector<uint32_t>{0, 0, 0x05C58545, 0x01000000, 0}));
    Alg().m_AleStyle = 0;
    Alg().GenerateDevAddr(blocks, 5, record);
    EXPECT_EQ(std::vector<uint32_t>(record, record + 5), (std::vector<uint32_t>{0, 0x05C58545, 0x01000000, 0, 0}));
}

TEST_F(BusTest, BusyWaitReportsTheBusySocketWithItsOperationAndAddress) {
    bool was_on[4];
    Alg().DisableAllDutsExcept(2, was_on);
    uint32_t blocks[4] = {10, 10, 10, 10};
    ASSERT_EQ(Alg().BlkAddSet(nand_cmd::ERASE, false, 10, blocks, 0, 500, true), 0);
    Alg().CommandCycle(nand_cmd::ERASE_CONFIRM);  // socket 2 busy for tBERS, longer than 100 polls
    Alg().EnableDutsExcept(2, was_on);
    EXPECT_EQ(Alg().BusyWait(100, AlgorithmTypes::ERASE, 0xA000, false), 0);
    EXPECT_TRUE(Failures().empty()) << "no report asked";
    EXPECT_EQ(Alg().BusyWait(100, AlgorithmTypes::ERASE, 0xA000, true), 0) << "sockets are left";
    EXPECT_EQ(Failures(), (std::vector<std::string>{"ERASE 0x4 0xA000 0x0"}));
}

TEST_F(BusTest, BusyWaitStopsWhenTheHostHasNoSocketLeft) {
    uint32_t blocks[4] = {10, 10, 10, 10};
    ASSERT_EQ(Alg().BlkAddSet(nand_cmd::ERASE, false, 10, blocks, 0, 500, true), 0);
    Alg().CommandCycle(nand_cmd::ERASE_CONFIRM);
    EXPECT_EQ(Alg().BusyWait(10, AlgorithmTypes::PROGRAM, 0x1234, true), 1);
    EXPECT_EQ(Failures(), (std::vector<std::string>{"PROGRAM 0xF 0x1234 0x0"}));
}

TEST_F(BusTest, BusyWaitWithoutPollsOnlyIssuesTheStatusCommand) {
    for (int s = 1; s <= 4; ++s) {
        Device(s).ClearCycleLog();
        Device(s).SetLogMode(sim::NandDevice::LogMode::All);
    }
    EXPECT_EQ(Alg().BusyWait(0, AlgorithmTypes::READ, 0, true), 0);
    EXPECT_EQ(Device(3).CycleLog(), (Cycles{Cmd(0x70)}));
}

TEST_F(BusTest, SetDutsStateSwitchesSocketsOffAndBackOn) {
    EXPECT_TRUE(Alg().SetDutsState(0x5));
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x5);
    EXPECT_EQ(Host().SocketState(1), SOCKET_OFF) << "DUT 3";
    EXPECT_EQ(Host().SocketState(3), SOCKET_OFF) << "DUT 1";
    EXPECT_EQ(Alg().m_OffDutMask, 0xAu);
    EXPECT_TRUE(Alg().SetDutsState(0xFF));
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF);
    EXPECT_EQ(Alg().m_OffDutMask, 0u);
    EXPECT_FALSE(Alg().SetDutsState(0)) << "no socket left";
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0);
    EXPECT_TRUE(Alg().SetDutsState(0xFF));
}

TEST_F(BusTest, SetDutsStateNeverSwitchesOnASocketTheHostFailed) {
    Host().SocketFailSet(AlgorithmTypes::READ, 0x2, 0, 0);
    EXPECT_TRUE(Alg().SetDutsState(0xFF));
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xD);
    EXPECT_EQ(Alg().m_OffDutMask, 0u);
}

struct MisCompareCase {
    const char* name;
    uint8_t mask;
    uint32_t off_duts;  // switched off by StdNand
    std::optional<int> host_answer;
    int expected;
    bool reported;
};

void PrintTo(const MisCompareCase& c, std::ostream* os) { *os << c.name; }

class MisCompareTest : public BusTest, public ::testing::WithParamInterface<MisCompareCase> {};

TEST_P(MisCompareTest, Answer) {
    const MisCompareCase& c = GetParam();
    if (c.off_duts != 0) {
        ASSERT_TRUE(Alg().SetDutsState(0xF & ~c.off_duts));
    }
    Host().SetSocketFailAnswer(c.host_answer);
    EXPECT_EQ(Alg().MisCompare(AlgorithmTypes::VERIFY, c.mask, 0x3007, 0x55AA), c.expected);
    if (c.reported) {
        EXPECT_EQ(Failures(), (std::vector<std::string>{"VERIFY 0x2 0x3007 0x55AA"}));
        AlgorithmTypes::DEV_OP_E op;
        uint64_t value;
        LM_Phapi::SocketFailStatusGet(1, op, value);
        EXPECT_EQ(op, AlgorithmTypes::VERIFY);
        EXPECT_EQ(value, 0x3007u);
    } else {
        EXPECT_TRUE(Failures().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MisCompareTest,
    ::testing::Values(MisCompareCase{"NoMaskNothingOffEnds", 0, 0, std::nullopt, 0, false},
                      MisCompareCase{"NoMaskWhileSocketsAreOffGoesOn", 0, 0x4, std::nullopt, 1, false},
                      MisCompareCase{"HostAnswerIsReturned", 0x2, 0, std::nullopt, 1, true},
                      MisCompareCase{"HostSaysNoSocketLeft", 0x2, 0, 0, 0, true},
                      MisCompareCase{"NeverEndsWhileSocketsAreOff", 0x2, 0x4, 0, 1, true}));

std::vector<uint8_t> Pattern(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    return data;
}

TEST_F(BusTest, PageProgramDutWritesOneSocketOnly) {
    std::vector<uint8_t> data = Pattern(2112);
    uint32_t blocks[4] = {10, 10, 10, 10};
    EXPECT_EQ(Alg().PageProgramDut(2, 10, blocks, 3, data.data(), 1056), 0);
    EXPECT_EQ(Device(2).PageBytes(10, 3), data);
    for (int s : {1, 3, 4}) {
        EXPECT_TRUE(Device(s).PageErased(10, 3)) << "socket " << s;
        EXPECT_EQ(Host().SocketState(s), SOCKET_ACTIVE) << "socket " << s;
    }
    EXPECT_TRUE(DeviceAnomalies().empty()) << ::testing::PrintToString(DeviceAnomalies());
}

TEST_F(BusTest, PageProgramDutSwitchesTheOthersBackOnWhenTheAddressPhaseFails) {
    uint32_t blocks[4] = {10, 10, 10, 10};
    ASSERT_EQ(Alg().BlkAddSet(nand_cmd::ERASE, false, 10, blocks, 0, 500, true), 0);
    Alg().CommandCycle(nand_cmd::ERASE_CONFIRM);  // every device busy longer than the program's busy limit
    Host().SetSocketFailAnswer(0);
    std::vector<uint8_t> data = Pattern(2112);
    EXPECT_EQ(Alg().PageProgramDut(2, 11, blocks, 0, data.data(), 1056), 2);
    EXPECT_EQ(Failures(), (std::vector<std::string>{"READ 0x4 0xB000 0x0"}));
    for (int s : {1, 3, 4}) EXPECT_EQ(Host().SocketState(s), SOCKET_ACTIVE) << "socket " << s;
}

struct TemplateCase {
    const char* name;
    std::vector<uint16_t> bbmark;
    std::vector<uint16_t> spare[4];  // spare words by DUT
    uint16_t expected;
};

void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

class TemplateWalkTest : public BusTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(TemplateWalkTest, MarksJudgedThroughTheCompareEngine) {
    const TemplateCase& c = GetParam();
    for (int dut = 0; dut < 4; ++dut) SetSpare(30, 0, 4 - dut, c.spare[dut]);
    ASSERT_NO_FATAL_FAILURE(ReadSpare(30, 0));
    Alg().CompareReg() = 0xFFFF;
    std::vector<uint16_t> bbmark = c.bbmark;
    EXPECT_EQ(Alg().SpecialBBmarkCompare(bbmark.data()), c.expected);
}

constexpr uint16_t FF = 0xFFFF;

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateWalkTest,
    ::testing::Values(
        TemplateCase{"OrOfOneWord", {SBM_OR_0000, SBM_SKIP, SBM_END}, {{FF}, {0x0000}, {FF}, {0x1234}}, 0xA},
        TemplateCase{"AndOfTwoWords",
                     {SBM_AND_0000, SBM_AND_0000, SBM_END},
                     {{0, 0}, {0, FF}, {FF, 0}, {FF, FF}},
                     0x1},
        TemplateCase{"HighByteNotCompared", {SBM_SKIP, SBM_OR_FF00, SBM_END}, {{FF, 0xFF00}, {FF, 0x00FF}, {FF, FF}, {FF, 0x12FF}}, 0x1},
        TemplateCase{"LowByteNotCompared", {SBM_OR_00FF, SBM_END}, {{0xFF00}, {0x00FF}, {FF}, {FF}}, 0x2},
        TemplateCase{"FirstAndCodeWithoutBadEndsTheWalk",
                     {SBM_AND_0000, SBM_OR_0000, SBM_END},
                     {{FF, FF}, {FF, FF}, {FF, 0}, {FF, FF}},
                     0x0}));

TEST_F(BusTest, TemplateThatStartsWithTheEndReadsNothing) {
    ASSERT_NO_FATAL_FAILURE(ReadSpare(30, 0));
    for (int s = 1; s <= 4; ++s) {
        Device(s).ClearCycleLog();
        Device(s).SetLogMode(sim::NandDevice::LogMode::All);
    }
    Alg().CompareReg() = 0x1234;
    uint16_t bbmark[] = {SBM_END, SBM_OR_0000};
    EXPECT_EQ(Alg().SpecialBBmarkCompare(bbmark), 0);
    EXPECT_TRUE(Device(1).CycleLog().empty());
    EXPECT_EQ(Alg().CompareReg().Read(), 0x1234);
}

TEST_F(BusTest, SpecialFlagModeNeedsItsFlag) {
    Host().SetSetting("Bad Block Flag Type", 1);
    uint16_t bbmark[] = {SBM_OR_0000, SBM_END};
    auto error = HostErrorOf([&] { Alg().SpecialBBmarkCompare(bbmark); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "Cannot find Special BB mark");
}

class TranslateTest : public StdNandTest {
protected:
    void SetUp() override {
        StdNandTest::SetUp();
        Host().SetSetting("Bad block handling type", RecordingScheme::ID);
        ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    }
};

TEST_F(TranslateTest, SchemeBlockBeyondTheDeviceIsRefused) {
    Knobs().beyond_dut = 1;
    uint32_t phys[4], dieblk[4], dies[4];
    auto error = HostErrorOf([&] { Alg().BlockNumTranslate(3, phys, dieblk, dies); });
    ASSERT_TRUE(error) << "the 16-bit row would wrap onto block " << (1027 % 1024);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(error->message, "Block 1027 (logical 3) on Skt3 lies beyond the device");
}

TEST_F(TranslateTest, BlockBeyondTheDeviceOnAFailedSocketIsNeverAddressed) {
    Knobs().beyond_dut = 1;
    Host().SocketFailSet(AlgorithmTypes::READ, 0x2, 0, 0);
    uint32_t phys[4], dieblk[4], dies[4];
    auto error = HostErrorOf([&] { Alg().BlockNumTranslate(3, phys, dieblk, dies); });
    EXPECT_FALSE(error);
    EXPECT_EQ(phys[0], 3u);
}

TEST_F(TranslateTest, EraseOfAWrappingBlockIsRefusedBeforeAnyCycle) {
    Knobs().beyond_dut = 2;
    Knobs().erase_through_scheme = true;
    for (int s = 1; s <= 4; ++s) Device(s).SetLogMode(sim::NandDevice::LogMode::CommandsAndAddresses);
    for (int s = 1; s <= 4; ++s) Device(s).ClearCycleLog();
    auto error = HostErrorOf([&] { Alg().Erase(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(Device(2).Erases(), 0u);
    EXPECT_TRUE(Device(2).CycleLog().empty());
}

TEST_F(TranslateTest, LogicalBlockBeyondTheSchemeKeepsTheCallersBlocks) {
    uint32_t phys[4] = {7, 8, 9, 10};
    uint32_t dieblk[4], dies[4];
    EXPECT_EQ(Alg().BlockNumTranslate(5000, phys, dieblk, dies), 1);
    EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), (std::vector<uint32_t>{7, 8, 9, 10}));
    EXPECT_EQ(std::vector<uint32_t>(dieblk, dieblk + 4), (std::vector<uint32_t>{7, 8, 9, 10}));
    EXPECT_EQ(std::vector<uint32_t>(dies, dies + 4), (std::vector<uint32_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace stdnand_test
