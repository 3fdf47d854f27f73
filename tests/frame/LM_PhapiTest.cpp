// The platform facade on the simulated programmer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/LM_Phapi.h"
#include "frame/ModuleLoad.h"
#include "sim/fpga/FpgaAddressMap.h"
#include "sim/host/SimProgrammer.h"
#include "support/ProgrammerFixture.h"

namespace {

namespace fpga = sim::fpga;
using Lines = std::vector<std::string>;

// Drives the platform facade on a simulated programmer and checks its effects in the simulated
// registers, the debug output, the event log and the exceptions the host raises. Registering a
// host stores its pointer, and the first registration also runs Initialize, which finds the board,
// caches addresses and runs the callbacks; the services then work from that cached state. The
// state is static, so tests that build their own programmer reset the module before registering
// and mostly again at the end. The fixture tests start with the facade already initialised.
// Without a host, errors are printed and the call returns.
class FacadeTest : public test::FacadeTest {};

// --- initialisation and board detection -------------------------------------------

TEST_F(FacadeTest, InitializeCachesTheHostAddressesAndDerivesTheScopeRegister) {
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(theLM_Phapi.m_dut_ctrl_p.Addr(), fpga::Addr(fpga::DUT_CTRL));
    EXPECT_EQ(theLM_Phapi.m_skt_ctrl_p.Addr(), fpga::Addr(fpga::SKT_CTRL));
    EXPECT_EQ(theLM_Phapi.m_addr_mode_p.Addr(), fpga::Addr(fpga::ADDR_MODE));
    EXPECT_EQ(theLM_Phapi.m_fpga_ver_p.Addr(), fpga::Addr(fpga::FPGA_VERSION));
    EXPECT_EQ(theLM_Phapi.m_pin_ctrl_p.Addr(), fpga::Addr(fpga::PIN_CTRL));
    EXPECT_EQ(theLM_Phapi.m_pin_mode_p.Addr(), fpga::Addr(fpga::PIN_MODE));
    // The scope register is not a cached host address but is derived: the upper 16 bits of the DUT
    // control address with offset 0xC. A control address of 0x12345678 would give 0x1234000C.
    EXPECT_EQ(theLM_Phapi.m_scope_p.Addr(), (fpga::Addr(fpga::DUT_CTRL) & 0xFFFF0000u) | 0xC);
    EXPECT_EQ(theLM_Phapi.m_single_skt_addr, fpga::SINGLE_PORT_ADDR);
    EXPECT_EQ(theLM_Phapi.m_gang_skt_addr, fpga::GANG_PORT_ADDR);
    EXPECT_EQ(theLM_Phapi.m_compare_addr, fpga::COMPARE_ADDR);
    EXPECT_EQ(theLM_Phapi.m_aux_addr, fpga::AUX_PORT_ADDR);
    EXPECT_TRUE(Prog().Bus().Anomalies().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        AlgorithmTypes::DEV_OP_E op;
        // Starts at 1 so that the zero must have been written by the getter.
        uint64_t value = 1;
        LM_Phapi::SocketFailStatusGet(dut, op, value);
        EXPECT_EQ(op, AlgorithmTypes::NO_DEV_OP);
        EXPECT_EQ(value, 0u);
    }
}

struct BoardCase {
    int board;
    // The wait states the simulated boot leaves behind. Initialisation must read them back,
    // because SetFPGAAccessWS(-1) returns to them later.
    uint8_t boot_ws;
    int expected_type;
};

// Stands apart from the facade fixture because the configuration must be chosen before the
// programmer is built.
class BoardDetectionTest : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardDetectionTest, FindsTheFpgaChipSelectAndItsWaitStates) {
    sim::ProgrammerConfig config;
    config.board = GetParam().board;
    config.boot_wait_states = GetParam().boot_ws;
    sim::SimProgrammer prog(config);
    // Initialize runs only while the module is uninitialised, so without this reset a facade set
    // up by an earlier test would skip the board detection.
    ResetModuleForNewLoad();
    LM_Phapi::LMRegisterAPI(&prog.Host());
    EXPECT_EQ(theLM_Phapi.m_board_type, GetParam().expected_type);
    EXPECT_EQ(theLM_Phapi.m_boot_ws, GetParam().boot_ws);
    // The programmer is a local object, so the static facade is reset while the host still exists
    // and does not refer to it afterwards.
    ResetModuleForNewLoad();
}

// The last row repeats board 1 with 0 wait states, to show that zero is a valid finding and not
// taken for a missing value.
INSTANTIATE_TEST_SUITE_P(Boards, BoardDetectionTest,
                         ::testing::Values(BoardCase{1, 5, 1}, BoardCase{2, 11, 2}, BoardCase{1, 0, 1}));

// The exception leaves registration before the facade is marked as initialised, so the flag stays
// false and the board type stays 0.
TEST(BoardDetection, NeitherChipSelectIsError37AndLeavesTheFacadeUninitialised) {
    sim::ProgrammerConfig config;
    config.board = 0;
    sim::SimProgrammer prog(config);
    ResetModuleForNewLoad();
    try {
        LM_Phapi::LMRegisterAPI(&prog.Host());
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, ERR_BOARD_UNKNOWN);
        EXPECT_EQ(e.message, "unable to determine Controller Board type");
        EXPECT_EQ(e.file, "LM_Phapi.cpp");
    }
    EXPECT_FALSE(LM_Phapi::m_initialized);
    EXPECT_EQ(theLM_Phapi.m_board_type, 0);
    ResetModuleForNewLoad();
}

TEST(FacadeRegistration, NullHostLeavesTheFacadeUninitialised) {
    sim::SimProgrammer prog;
    ResetModuleForNewLoad();
    LM_Phapi::LMRegisterAPI(nullptr);
    EXPECT_FALSE(LM_Phapi::m_initialized);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    // The value held before any detection; it is not what a board reported.
    EXPECT_EQ(theLM_Phapi.m_boot_ws, 8);
}

TEST(FacadeRegistration, WithoutAHostErrorsGoToTheDebugOutputAndReturn) {
    sim::SimProgrammer prog;
    ResetModuleForNewLoad();
    LM_Phapi::ExceptionThrow(ERR_ARG_RANGE, 12, "X.cpp", "bad");
    // A null message drops the colon and the text, so the line ends after the line number.
    LM_Phapi::ExceptionThrow(ERR_ARG_RANGE, 13, "X.cpp", nullptr);
    // One byte more than the pool holds. As the error report returns here, the request itself must
    // end with null.
    EXPECT_EQ(LM_Phapi::AlignedBufGet(LM_Phapi::POOL_SIZE + 1), nullptr);
    Lines lines = prog.Kernel().DebugLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Error at X.cpp line 12: bad");
    EXPECT_EQ(lines[1], "Error at X.cpp line 13");
    // Tests for a prefix only, since the line number within LM_Phapi.cpp is left open; the size in
    // the text is POOL_SIZE + 1 = 14337.
    EXPECT_EQ(lines[2].rfind("Error at LM_Phapi.cpp line ", 0), 0u);
    EXPECT_NE(lines[2].find(": unable to alloc 14337 bytes"), std::string::npos);
}

TEST_F(FacadeTest, LaterRegistrationOnlyReplacesTheHost) {
    sim::SimHost other(Prog().Clock());
    // Serves as a marker: Initialize sets the status of every DUT to NO_DEV_OP, so ERASE still
    // being there after the second registration proves it did not run again.
    LM_Phapi::SocketFailStatusSet(AlgorithmTypes::ERASE, 0x1, 7);
    LM_Phapi::LMRegisterAPI(&other);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &other);
    AlgorithmTypes::DEV_OP_E op;
    uint64_t value;
    LM_Phapi::SocketFailStatusGet(0, op, value);
    EXPECT_EQ(op, AlgorithmTypes::ERASE);  // no second Initialize
    // The other host is local to this test, so the fixture's host is put back before that one is
    // destroyed.
    LM_Phapi::LMRegisterAPI(&Host());
}

TEST(FacadeSettings, DebugMessagesInEventlogSendsPrintsToTheEventLog) {
    for (uint32_t setting : {0u, 1u}) {
        sim::SimProgrammer prog;
        // Set before registration, so that the value is already there when the facade initialises.
        prog.Host().SetSetting("Debug Messages in Eventlog", setting);
        ResetModuleForNewLoad();
        LM_Phapi::LMRegisterAPI(&prog.Host());
        // The result counts the formatted characters, line break included: 8 for "value 42", 1 for
        // the break and 4 for "next" make 13. The break also splits the text into two log entries.
        EXPECT_EQ(vpe_printf("value %d\nnext", 42), 13);
        if (setting != 0) {
            EXPECT_EQ(prog.Host().EventLog(), (Lines{"value 42", "next"}));
        } else {
            EXPECT_TRUE(prog.Host().EventLog().empty());
            EXPECT_EQ(prog.Kernel().DebugLines().back(), "next");
        }
        ResetModuleForNewLoad();
    }
}

// The return value is the stored length, not the 1500 characters asked for. One byte of the buffer
// goes to the terminating zero, hence PRINT_BUF_SIZE - 1.
TEST_F(FacadeTest, PrintBufferCutsLongOutput) {
    std::string text(1500, 'x');
    EXPECT_EQ(vpe_printf("%s", text.c_str()), LM_Phapi::PRINT_BUF_SIZE - 1);
    EXPECT_EQ(Kernel().DebugLines().back(), std::string(LM_Phapi::PRINT_BUF_SIZE - 1, 'x'));
}

TEST_F(FacadeTest, InitCallbacksRunInOrderAtInitializeAndAtMostTen) {
    // Static so that the lambdas can reach it without a capture; it therefore keeps its contents
    // between runs and is cleared first.
    static std::vector<int> order;
    order.clear();
    // The fixture has already initialised the facade. The reset makes the registration below run
    // Initialize again, which is when the callbacks are called, so they must be set in between.
    ResetModuleForNewLoad();
    Kernel().ClearDebug();
    LM_Phapi::InitCallbackSet([] { order.push_back(0); });
    LM_Phapi::InitCallbackSet([] { order.push_back(1); });
    // Adds nine more, for i from 2 to 10, which makes eleven in all. The eleventh is refused, so
    // ten run.
    for (int i = 2; i < 11; ++i) LM_Phapi::InitCallbackSet([] { order.push_back(99); });
    LM_Phapi::LMRegisterAPI(&Host());
    ASSERT_EQ(order.size(), 10u);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    Lines lines = Kernel().DebugLines();
    // The refusal is printed while the callbacks are being set, before registration prints
    // anything, and so comes first.
    EXPECT_EQ(lines.front(), "LM_Phapi::InitCallbackSet: Max exceeded");
    EXPECT_EQ(lines[1], "LM_Phapi: InitializeCallBack_0");
    EXPECT_EQ(lines.back(), "LM_Phapi: InitializeCallBack_9");
}

// --- aligned buffer pool ---------------------------------------------------------------

TEST_F(FacadeTest, PoolHandsOutBlocksInStackOrder) {
    auto* a = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(0));
    auto* b = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(0));
    auto* c = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(13));
    auto* d = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % LM_Phapi::POOL_ALIGN, 0u);
    EXPECT_EQ(b - a, static_cast<ptrdiff_t>(LM_Phapi::POOL_ALIGN));  // size 0 counts as 1
    EXPECT_EQ(c - b, static_cast<ptrdiff_t>(LM_Phapi::POOL_ALIGN));
    // The 13-byte block is rounded up to 16 bytes, so that the next block starts aligned.
    EXPECT_EQ(d - c, 16);
    LM_Phapi::AlignedBufFree(d);
    // The address depends only on where the blocks below end, not on the requested size, so 100
    // bytes get the same start as the 1-byte block did.
    EXPECT_EQ(LM_Phapi::AlignedBufGet(100), d);  // the freed block is handed out again
    LM_Phapi::AlignedBufFree(nullptr);  // the pointer is not looked at
    LM_Phapi::AlignedBufFree(nullptr);
    // The two calls above released the newest two blocks, first the one at d and then c, so c is
    // next. With a and b that leaves three live blocks.
    EXPECT_EQ(LM_Phapi::AlignedBufGet(4), c);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 3);
}

// The blocks are small, so it is the limit of 13 live blocks that is reached and not the size of
// the pool. Releasing the newest one and asking again shows that the refused request left the pool
// usable.
TEST_F(FacadeTest, FourteenthLiveBlockIsError31) {
    std::vector<void*> blocks;
    for (int i = 0; i < LM_Phapi::POOL_MAX_BLOCKS; ++i) blocks.push_back(LM_Phapi::AlignedBufGet(8));
    try {
        LM_Phapi::AlignedBufGet(8);
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, ERR_ALIGNED_BUF);
        EXPECT_EQ(e.message, "too many elements allocated");
    }
    LM_Phapi::AlignedBufFree(blocks.back());
    EXPECT_EQ(LM_Phapi::AlignedBufGet(8), blocks.back());
}

TEST_F(FacadeTest, BlockBeyondThePoolIsError31WithItsSize) {
    // A single block may take the pool to its last byte; after that even 1 byte is refused,
    // although only one block is live.
    void* whole = LM_Phapi::AlignedBufGet(LM_Phapi::POOL_SIZE);
    ASSERT_NE(whole, nullptr);
    try {
        LM_Phapi::AlignedBufGet(1);
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, ERR_ALIGNED_BUF);
        EXPECT_EQ(e.message, "unable to alloc 1 bytes");
    }
    LM_Phapi::AlignedBufFree(whole);
    try {
        // Adding this size to the current position in 32 bits would wrap to a small end address
        // and seem to fit. The message prints the size as a signed number, hence -1.
        LM_Phapi::AlignedBufGet(0xFFFFFFFFu);  // no wrap of the end address
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.message, "unable to alloc -1 bytes");
    }
    // Refused requests are not counted as blocks, so the count is back to zero after the one
    // release.
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

// The count must stop at zero: if the extra release took it to -1, the following request would
// leave it at 0 instead of 1.
TEST_F(FacadeTest, FreeWithNoLiveBlockChangesNothing) {
    LM_Phapi::AlignedBufFree(nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    void* a = LM_Phapi::AlignedBufGet(8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
}

// --- event log ---------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::string text;
    // The entries expected in the host's event log, in order and without the separators they were
    // split at.
    Lines posted;
};

class Post2EvtLogTest : public test::FacadeTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Post2EvtLogTest, PostsLinesInPiecesOfAtMost85) {
    Post2EvtLog(GetParam().text.c_str());
    EXPECT_EQ(Host().EventLog(), GetParam().posted);
}

// A line feed is the separator as long as one lies ahead; a carriage return before it stays in the
// text, as in "b\r". Only where no line feed is left does a carriage return split, as in "x\ry".
// Pieces longer than 85 characters are cut: 171 gives 85, 85 and 1, and 90 gives 85 and 5 before
// the next line starts afresh. Empty pieces are dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Post2EvtLogTest,
    ::testing::Values(SplitCase{"Exactly85", std::string(85, 'a'), {std::string(85, 'a')}},
                      SplitCase{"Of86", std::string(86, 'a'), {std::string(85, 'a'), "a"}},
                      SplitCase{"Of171", std::string(171, 'b'), {std::string(85, 'b'), std::string(85, 'b'), "b"}},
                      SplitCase{"LfLfThenCrLf", "a\n\nb\r\n", {"a", "b\r"}},
                      SplitCase{"OnlyCr", "x\ry", {"x", "y"}},
                      SplitCase{"CrStaysBeforeLf", "a\rb\nd", {"a\rb", "d"}},
                      SplitCase{"EmptyLinesAreNotPosted", "\n\n", {}},
                      SplitCase{"Empty", "", {}},
                      SplitCase{"LongLineThenShort", std::string(90, 'c') + "\nz",
                                {std::string(85, 'c'), "ccccc", "z"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// --- wait states ---------------------------------------------------------------------------

TEST_F(FacadeTest, WaitStatesGoIntoTheFpgaOptionRegister) {
    LM_Phapi::SetFPGAAccessWS(9);
    EXPECT_EQ(Prog().MemCtrl().FpgaWaitStates(), 9);
    LM_Phapi::SetFPGAAccessWS(-1);  // back to what start-up found
    EXPECT_EQ(Prog().MemCtrl().FpgaWaitStates(), 3);
    try {
        LM_Phapi::SetFPGAAccessWS(16);
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, ERR_ARG_RANGE);
        EXPECT_EQ(e.message, "FPGA wait states out of range");
    }
    // The refused value must not reach the register. The field is four bits wide, so 16 would not
    // fit and 15 is the largest value it can hold.
    EXPECT_EQ(Prog().MemCtrl().FpgaWaitStates(), 3);
}

TEST(WaitStates, BoardTwoUsesOptionRegisterZero) {
    sim::ProgrammerConfig config;
    config.board = 2;
    sim::SimProgrammer prog(config);
    ResetModuleForNewLoad();
    LM_Phapi::LMRegisterAPI(&prog.Host());
    LM_Phapi::SetFPGAAccessWS(12);
    // The wait states sit in bits 4 to 7 of the option register, so 12 appears as 0xC0 before the
    // shift.
    EXPECT_EQ((prog.MemCtrl().OR(0) >> 4) & 0xF, 12u);
    ResetModuleForNewLoad();
}

TEST(WaitStates, BoardOneClearsOptionBit15WithADebugLine) {
    sim::ProgrammerConfig config;
    // Presets bit 15 of the option register, so that setting the wait states has something to
    // clear and prints its debug line.
    config.option_bit15 = true;
    sim::SimProgrammer prog(config);
    ResetModuleForNewLoad();
    LM_Phapi::LMRegisterAPI(&prog.Host());
    LM_Phapi::SetFPGAAccessWS(4);
    EXPECT_EQ(prog.MemCtrl().OR(3) & 0x8000, 0u);
    EXPECT_EQ(prog.Kernel().DebugLines().back(), "LM_Phapi::SetFPGAAccessWS: patching mem controller setup");
    ResetModuleForNewLoad();
}

TEST(WaitStates, UnknownBoardIsError37) {
    sim::SimProgrammer prog;
    ResetModuleForNewLoad();
    // Setting the pointer directly bypasses LMRegisterAPI, so errors are thrown while the board
    // type is still undetermined.
    LM_Phapi::m_flashapi_p = &prog.Host();  // registered, board never determined
    try {
        LM_Phapi::SetFPGAAccessWS(3);
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, ERR_BOARD_UNKNOWN);
        EXPECT_EQ(e.message, "unknown Controller Board type");
    }
    ResetModuleForNewLoad();
}

// --- socket control and the other register services ----------------------------------------

TEST_F(FacadeTest, GangAndSingleSocketModes) {
    LM_Phapi::SetGangSktMode(0x5);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x5);
    // The socket mask is the DUT mask in reverse order: DUT n is bit 3 - n. The mask 0x5 has bits
    // 0 and 2, which become bits 3 and 1, or 0xA.
    EXPECT_EQ(LM_Phapi::ActiveSocketMaskGet(), 0xA);  // DUT 0 is socket 4, DUT 2 socket 2
    EXPECT_EQ(Fpga().Get(fpga::SKT_CTRL) & 0x200, 0u);

    // The argument counts from 1, with 0 for no socket. Number 3 is mask bit 2, which gives the 4
    // in the top digit of 0x4200, and in reverse order it is socket 2.
    LM_Phapi::SetSingleSktMode(3);
    EXPECT_EQ(Fpga().Get(fpga::DUT_CTRL) & 0xF300, 0x4200u);
    uint16_t n = 0, s = 0;
    EXPECT_TRUE(LM_Phapi::ActiveReadDUTGet(&n));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(LM_Phapi::ActiveReadSocketGet(&s));
    EXPECT_EQ(s, 2);

    LM_Phapi::SetSingleSktMode(0);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0);
    LM_Phapi::SetGangSktMode(0xF);
    // With four DUTs active there is no single one to read from, so the getter answers false.
    EXPECT_FALSE(LM_Phapi::ActiveReadDUTGet(&n));

    // The unary plus turns each lambda into a plain function pointer, the type the pair holds.
    // Both arguments lie one above the largest valid value.
    const std::pair<void (*)(), const char*> calls[] = {
        {+[] { LM_Phapi::SetGangSktMode(16); }, "gang socket mask out of range"},
        {+[] { LM_Phapi::SetSingleSktMode(5); }, "single socket number out of range"}};
    for (const auto& [call, message] : calls) {
        try {
            call();
            FAIL() << "no error raised";
        } catch (const sim::HostException& e) {
            EXPECT_EQ(e.code, ERR_ARG_RANGE);
            EXPECT_EQ(e.message, message);
        }
    }
    // Still the mask set before the two refused calls: the range is checked before anything is
    // changed.
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF);
}

TEST_F(FacadeTest, RegisterBitsOfTheSmallServices) {
    LM_Phapi::SetNandLegacyMode(true);
    EXPECT_EQ(Fpga().Get(fpga::ADDR_MODE), 0x10u);
    LM_Phapi::SetNandLegacyMode(false);
    EXPECT_EQ(Fpga().Get(fpga::ADDR_MODE), 0u);

    LM_Phapi::EnableAddressShift(true);  // byte swap off: the bit is the opposite
    EXPECT_EQ(Fpga().Get(fpga::ADDR_MODE), 0u);
    LM_Phapi::EnableHWByteSwap(true);
    EXPECT_EQ(Fpga().Get(fpga::DUT_CTRL) & 0x800, 0x800u);
    // The same call as before, now with byte swap on: bit 0x2 follows the argument, where it was
    // its opposite with swap off. The order of the two services therefore matters.
    LM_Phapi::EnableAddressShift(true);
    EXPECT_EQ(Fpga().Get(fpga::ADDR_MODE), 0x2u);

    // The three arguments choose between two bits: 1 leaves only 0x400 set, 0 leaves only 0x2, and
    // 2 clears both.
    LM_Phapi::Set32BitAddressShift(1);
    EXPECT_EQ(Fpga().Get(fpga::ADDR_MODE), 0x400u);
    LM_Phapi::Set32BitAddressShift(0);
    EXPECT_EQ(Fpga().Get(fpga::ADDR_MODE), 0x2u);
    LM_Phapi::Set32BitAddressShift(2);
    EXPECT_EQ(Fpga().Get(fpga::ADDR_MODE), 0u);

    LM_Phapi::SetGNGWSBit(true);
    EXPECT_EQ(Fpga().Get(fpga::SKT_CTRL), 0x80u);
    // Cleared again because the oscillator checks below compare the whole socket control register,
    // not single bits.
    LM_Phapi::SetGNGWSBit(false);

    // The free function and the static member are used in turn to show that both act on the same
    // register bit.
    ScopePinSet(true);
    EXPECT_EQ(Fpga().Get(fpga::SCOPE), 0x80u);
    LM_Phapi::ScopePinSet(false);
    EXPECT_EQ(Fpga().Get(fpga::SCOPE), 0u);

    // The frequency value goes into bits 16 to 23 of the pin mode register, so 0x5A reads back as
    // 0x005A0000. Switching on clears the top bit of pin control and sets 0x1000 in socket
    // control; switching off does the reverse.
    LM_Phapi::OSC_Control_A31(true, static_cast<AlgorithmTypes::OSC_FREQ_E>(0x5A));
    EXPECT_EQ(Fpga().Get(fpga::PIN_CTRL) & 0x80000000u, 0u);
    EXPECT_EQ(Fpga().Get(fpga::PIN_MODE), 0x005A0000u);
    EXPECT_EQ(Fpga().Get(fpga::SKT_CTRL), 0x1000u);
    LM_Phapi::OSC_Control_A31(false, static_cast<AlgorithmTypes::OSC_FREQ_E>(0));
    EXPECT_EQ(Fpga().Get(fpga::PIN_CTRL), 0x80000000u);
    EXPECT_EQ(Fpga().Get(fpga::SKT_CTRL), 0u);

    Fpga().SetVersion(0xF112, 2);
    EXPECT_EQ(LM_Phapi::FPGAVerGet(), 0xF112);
    EXPECT_TRUE(Prog().Bus().Anomalies().empty());
}

TEST_F(FacadeTest, SocketFailStatusPerDut) {
    // The mask 0x9 has bits 0 and 3, so only DUTs 0 and 3 get the status. The value needs more
    // than 32 bits, which shows that it is not cut on the way.
    LM_Phapi::SocketFailStatusSet(AlgorithmTypes::PROGRAM, 0x9, 0x123456789ull);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        AlgorithmTypes::DEV_OP_E op;
        uint64_t value;
        LM_Phapi::SocketFailStatusGet(dut, op, value);
        bool set = dut == 0 || dut == 3;
        EXPECT_EQ(op, set ? AlgorithmTypes::PROGRAM : AlgorithmTypes::NO_DEV_OP);
        EXPECT_EQ(value, set ? 0x123456789ull : 0u);
    }
    // One index on each side of the valid range 0 to 3. The message holds the text of the
    // condition that failed, so each bound is recognised on its own.
    for (auto [dut, message] : {std::pair<int, const char*>{-1, "assert failed: nDUT>=0"},
                                {4, "assert failed: nDUT<MAX_SOCKET_NUM"}}) {
        try {
            AlgorithmTypes::DEV_OP_E op;
            uint64_t value;
            LM_Phapi::SocketFailStatusGet(dut, op, value);
            FAIL() << "no error raised";
        } catch (const sim::HostException& e) {
            EXPECT_EQ(e.code, ERR_INTERNAL);
            EXPECT_EQ(e.message, message);
        }
    }
}

TEST_F(FacadeTest, ClockMsCountsOverTheMicrosecondWrap) {
    // Just 296 us before the 32-bit counter wraps at 4294967296, so advancing by 1000 us leaves it
    // at 704. The expected times fit a wrap counted as 4294967 whole milliseconds plus those of
    // the counter: 704 us adds 0, and 5704 us adds 5, giving 4294972.
    Prog().Clock().Set(uint64_t{4294967000} * 1000);  // 4294967000 us
    EXPECT_EQ(LM_Phapi::ClockMS(), 4294967u);
    Prog().Clock().AdvanceUs(1000);                    // the 32-bit counter wraps to 704 us
    EXPECT_EQ(LM_Phapi::ClockMS(), 4294967u);
    Prog().Clock().AdvanceMs(5);
    EXPECT_EQ(LM_Phapi::ClockMS(), 4294972u);
}

TEST_F(FacadeTest, FreeServicesAnswerFromTheFacade) {
    // The stop is requested for the second check, so the first call still answers 0.
    Host().RequestStopAtCall(2);
    EXPECT_EQ(SysEvtChk(), 0);
    EXPECT_NE(SysEvtChk(), 0);
    EXPECT_EQ(SingleSktBaseAddrGet(), fpga::SINGLE_PORT_ADDR);
    EXPECT_EQ(GangSktBaseAddrGet(), fpga::GANG_PORT_ADDR);
    EXPECT_EQ(ActiveDUTMaskGet(), 0xF);  // the host put the job's four sockets in
    EXPECT_EQ(ActiveSocketMaskGet(), 0xF);
}

TEST_F(FacadeTest, ExcErrorMsgPassesItsFourValuesToTheHost) {
    try {
        ExcErrorMsg(ERR_ALG_FAILURE, 77, "Some.cpp", "Missing parameter: x");
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, ERR_ALG_FAILURE);
        EXPECT_EQ(e.line, 77);
        EXPECT_EQ(e.file, "Some.cpp");
        EXPECT_EQ(e.message, "Missing parameter: x");
    }
    // Also covers the case where nothing is thrown: the try block has no failure of its own, and
    // this count would then be 0.
    ASSERT_EQ(Host().Exceptions().size(), 1u);
}

TEST(FacadeFreeServices, ExcErrorMsgInitialisesTheFacadeFirst) {
    sim::SimProgrammer prog;
    ResetModuleForNewLoad();
    // A host is present but Initialize has not run. ExcErrorMsg has to do that itself before it
    // raises, which the flag shows after the exception.
    LM_Phapi::m_flashapi_p = &prog.Host();
    EXPECT_THROW(ExcErrorMsg(ERR_INTERNAL, 1, "A.cpp", "assert failed: x"), sim::HostException);
    EXPECT_TRUE(LM_Phapi::m_initialized);
    ResetModuleForNewLoad();
}

TEST_F(FacadeTest, MallocRecordsAreDumpedInOrderWithoutTheRemovedOnes) {
    int a, b, c, unknown;
    AddMallocInfo(&a, 10, "A.cpp");
    // The name is longer than a record keeps; it matters once the record is added again below.
    AddMallocInfo(&b, 20, std::string(150, 'f').c_str());
    AddMallocInfo(&c, 30, "C.cpp");
    RemoveMallocInfo(&b);
    // This address was never recorded, so the call must leave the list as it is.
    RemoveMallocInfo(&unknown);  // ignored
    Kernel().ClearDebug();
    DumpMallocInfo();
    Lines lines = Kernel().DebugLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "DumpMallocInfo:");
    EXPECT_NE(lines[1].find(", A.cpp line 10"), std::string::npos);
    EXPECT_EQ(lines[1].rfind("MALLOC: p=0x", 0), 0u);
    EXPECT_NE(lines[2].find(", C.cpp line 30"), std::string::npos);
    AddMallocInfo(&b, 20, std::string(150, 'f').c_str());
    Kernel().ClearDebug();
    DumpMallocInfo();
    // The record added again comes last, after A and C, at index 3 behind the heading. Its name of
    // 150 characters is cut to 99.
    EXPECT_NE(Kernel().DebugLines()[3].find(", " + std::string(99, 'f') + " line 20"), std::string::npos);
}

}  // namespace
