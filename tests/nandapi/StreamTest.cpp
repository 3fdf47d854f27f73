// The mass-storage streaming unit of the QZ FPGA through the hardware layer:
// loads from the host's image stream, the wrapping page RAM, the copy-out,
// error flags, and sequencer runs from the streaming RAM.
#include <functional>
#include <string>
#include <utility>

#include "base/ByteOrder.h"
#include "nandapi/NandApiFixture.h"
#include "sim/fpga/FpgaAddressMap.h"
#include "sim/fpga/NandFpga.h"

namespace {

using nandapi_test::HostErrorOf;
using nandapi_test::NandApiTest;
namespace fpga = sim::fpga;

constexpr uint32_t kPageWords = 1056;
constexpr uint32_t kPageBytes = 2 * kPageWords;
constexpr uint32_t kLength1 = 0xFA800228;
constexpr uint32_t kLength2 = 0xFA800240;

std::vector<uint8_t> StreamImage() {
    std::vector<uint8_t> image(0x8000);
    for (uint32_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k ^ (k >> 8) * 13);
    return image;
}

class StreamTest : public NandApiTest {
protected:
    void SetUp() override { Ready(16); }

    void Ready(uint32_t width) {
        StartOnBus(0xF112, 3);
        Host().SetImage(StreamImage());
        m_api->SetFPGADefaults();
        NAND_API_PARMS parms{kPageWords, 4, width, 0, 1, 0};
        ASSERT_EQ(m_api->SM_InitNandParameters(&parms), 0);
    }
    fpga::StreamingUnit& Unit() { return Prog().Nand().Streaming(); }
    std::vector<uint8_t> Image(uint32_t from, uint32_t bytes) {
        const auto& image = Host().Image();
        return std::vector<uint8_t>(image.begin() + from, image.begin() + from + bytes);
    }
    // Loads `units` 512-byte units of the stream at `ram_address`.
    void Load(uint32_t ram_address, int units, bool wrap) {
        m_api->SD_MassStorageWaitDone();
        m_api->QZ_MassStorageSetAddrWrapMode(wrap ? 1 : 0);
        m_api->QZ_MassStorageSetBRAMAddr(ram_address);
        m_api->SD_MassStorageLoad(units);
        WaitUs(200);
    }
    std::vector<uint8_t> CopyOut(uint32_t offset, uint32_t bytes) {
        std::vector<uint8_t> out(bytes);
        m_api->QZ_CopyBRAMBuffer(out.data(), bytes, offset, false);
        return out;
    }
};

TEST_F(StreamTest, LoadedUnitsAreCopiedOutAndTheAddressAdvances) {
    Load(0x1000, 3, false);
    m_api->SD_MassStorageWaitDone();
    EXPECT_EQ(CopyOut(0x1000, 1536), Image(0, 1536));
    EXPECT_EQ(m_api->m_QZ_BRAM_ADDR_REG.Read(), (0x1000u + 1536u) * 2);
    // Bits 24-29 hold the count - 1; the strobe does not stay set.
    EXPECT_EQ(Unit().Control() & 0x3F020000u, 2u << 24);
    std::vector<uint8_t> out(8);
    m_api->QZ_CopyBRAMBuffer(out.data(), 8, 0x1000, true);
    EXPECT_EQ(Unit().Register(kLength1), 8u);
    EXPECT_EQ(Unit().Register(kLength2), 8u);
}

TEST_F(StreamTest, WrapModeContinuesAtTheRamStartAndTheCopyOutWrapsToo) {
    Load(0x4600, 2, true);
    m_api->SD_MassStorageWaitDone();
    EXPECT_EQ(CopyOut(0x4600, 1024), Image(0, 1024));
    // 8 bytes from 0x47FC: the RAM's last word, then its first.
    std::vector<uint8_t> expected = Image(508, 4);
    const std::vector<uint8_t> first = Image(512, 4);
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(CopyOut(0x47FC, 8), expected);
    EXPECT_EQ(LoadBE32(CopyOut(0x4800 + 0x4600, 4).data()), LoadBE32(Image(0, 4).data()));
}

TEST_F(StreamTest, ALoadPastTheRamEndWithoutWrapIsAStreamingError) {
    Load(0x4600, 2, false);
    auto error = HostErrorOf([&] { m_api->SD_MassStorageWaitDone(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "mass storage load reported an error");
}

class StreamErrorFlagTest : public StreamTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(StreamErrorFlagTest, EndsTheOperation) {
    Unit().InjectErrors(GetParam());
    Load(0, 1, true);
    auto error = HostErrorOf([&] { m_api->SD_MassStorageWaitDone(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "mass storage load reported an error");
    // The next load clears the flags.
    m_api->SD_MassStorageLoad(1);
    WaitUs(200);
    EXPECT_FALSE(HostErrorOf([&] { m_api->SD_MassStorageWaitDone(); }));
}

INSTANTIATE_TEST_SUITE_P(Flags, StreamErrorFlagTest, ::testing::Values(0x800u, 0x1000u, 0x2000u));

TEST_F(StreamTest, AUnitThatStaysBusyEndsEveryStep) {
    Unit().SetStuckBusy(true);
    const std::pair<std::function<void()>, std::string> steps[] = {
        {[&] { m_api->SD_MassStorageWaitDone(); }, "mass storage load timed out"},
        {[&] { m_api->SD_MassStorageLoad(1); }, "mass storage load requested while busy"}};
    for (const auto& [step, message] : steps) {
        auto error = HostErrorOf(step);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, message);
    }
    auto error = HostErrorOf([&] { m_api->QZ_MassStorageSetBRAMAddr(0); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "SM_BUSY\n");
}

TEST_F(StreamTest, AnAddressThatDoesNotReadBackIsAStreamingError) {
    // Bits 0-2 of the register read back cleared: an address that needs them never matches.
    auto error = HostErrorOf([&] { m_api->QZ_MassStorageSetBRAMAddr(0x1002); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "i=000\n");
}

struct MisuseCase {
    const char* name;
    std::function<void(NANDHardwareAPI&)> call;
    const char* message;
};

class StreamMisuseTest : public StreamTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(StreamMisuseTest, IsAnInternalError) {
    auto error = HostErrorOf([&] { GetParam().call(*m_api); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, GetParam().message);
}

uint8_t g_sink[16];

INSTANTIATE_TEST_SUITE_P(
    Calls, StreamMisuseTest,
    ::testing::Values(
        MisuseCase{"MuxOne", [](NANDHardwareAPI& a) { a.QZ_SetBRAM_Mux(1); }, "assert failed: false"},
        MisuseCase{"InputTwo", [](NANDHardwareAPI& a) { a.QZ_DataInputSel(2); }, "assert failed: false"},
        MisuseCase{"CopyLength", [](NANDHardwareAPI& a) { a.QZ_CopyBRAMBuffer(g_sink, 6, 0, false); },
                   "assert failed: (nBytes%4)==0"},
        MisuseCase{"CopyOffset", [](NANDHardwareAPI& a) { a.QZ_CopyBRAMBuffer(g_sink, 8, 2, false); },
                   "assert failed: (byte_addr%4)==0"},
        MisuseCase{"NoPages", [](NANDHardwareAPI& a) { a.SD_MassStorageLoad(0); },
                   "assert failed: nNumPages > 0 && nNumPages <= 64"},
        MisuseCase{"TooManyPages", [](NANDHardwareAPI& a) { a.SD_MassStorageSetNumPages(65); },
                   "assert failed: nNumPages > 0 && nNumPages <= 64"}),
    [](const ::testing::TestParamInfo<MisuseCase>& info) { return std::string(info.param.name); });

struct StartOpCase {
    uint32_t width;
    uint32_t offset;
    uint32_t offset_register;
    uint32_t length_registers;
};

class StartOpRegisterTest : public StreamTest, public ::testing::WithParamInterface<StartOpCase> {
protected:
    void SetUp() override { Ready(GetParam().width); }
};

TEST_P(StartOpRegisterTest, LoadsLengthOffsetAndBuffer) {
    m_api->QZ_StartOp(AlgorithmTypes::READ, 100, GetParam().offset, false, true, true);
    EXPECT_EQ(Fpga().Get(fpga::QZ_BRAM_OFFSET), GetParam().offset_register);
    EXPECT_EQ(Fpga().Get(fpga::SM_START_ADDR), 0x20000000u | 100u);
    EXPECT_EQ(Unit().Register(kLength1), GetParam().length_registers);
    EXPECT_EQ(Unit().Register(kLength2), GetParam().length_registers);
    // No start code for a read: the sequencer stays idle.
    EXPECT_EQ(Prog().Nand().Sequencer().Runs(), 0u);
    m_api->QZ_StartOp(AlgorithmTypes::READ, 50, 0, false, false, false);
    EXPECT_EQ(Unit().Register(kLength1), GetParam().length_registers) << "lengths kept without set_length";
}

INSTANTIATE_TEST_SUITE_P(Widths, StartOpRegisterTest,
                         ::testing::Values(StartOpCase{8, 0x4804, 4, 100}, StartOpCase{16, 0x4804, 2, 200},
                                           StartOpCase{16, 0x2400, 0x1200, 200}));

TEST_F(StreamTest, StartOpOnABusySequencerIsAnInternalError) {
    m_api->SM_SetSwitchMask(2, 0);
    m_api->QZ_StartOp(AlgorithmTypes::PROGRAM, kPageWords, 0, false, true, false);
    auto error = HostErrorOf([&] { m_api->QZ_StartOp(AlgorithmTypes::VERIFY, kPageWords, 0, false, true, false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "QZ_StartOp: SM is busy!");
    m_api->SM_ProgData_GetResult();
}

TEST_F(StreamTest, SequencerRunsFromTheStreamingRamAcrossItsEnd) {
    // A page loaded at 0x4000 runs past the RAM's end and wraps to its start.
    Load(0x4000, 5, true);
    m_api->SD_MassStorageWaitDone();
    const uint32_t rows[4] = {300, 301, 302, 303};
    uint32_t address[5];
    nandapi_test::SequencerAddressSet(rows, address);
    m_api->SM_SetNandAddr(address, false);
    m_api->SM_SetSwitchMask(2, 0);
    m_api->QZ_StartOp(AlgorithmTypes::PROGRAM, kPageWords, 0x4000, false, true, false);
    EXPECT_EQ(m_api->SM_ProgData_GetResult(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Device(i).PageBytes(rows[i] / 64, rows[i] % 64), Image(0, kPageBytes));

    m_api->QZ_StartOp(AlgorithmTypes::VERIFY, kPageWords, 0x4000 + NANDHardwareAPI::QZ_PAGE_RAM_SIZE, false, true, false);
    EXPECT_EQ(m_api->SM_VerData_GetResult(), 0);
    m_api->QZ_StartOp(AlgorithmTypes::BLANKCHECK, kPageWords, 0x4000, true, true, false);
    EXPECT_EQ(m_api->SM_VerData_GetResult(), 0);
    m_api->SM_ResetSwitchMask();
    EXPECT_TRUE(Anomalies().empty()) << ::testing::PrintToString(Anomalies());
}

TEST_F(StreamTest, HalvesAreChosenAndReadBack) {
    m_api->SD_MassStorageLoad(true);
    WaitUs(400);
    EXPECT_EQ(m_api->QZ_MassStorageGetCurrentBRAMBuffer(), 1);
    m_api->SD_MassStorageWaitDone();
    m_api->SD_MassStorageLoad(false);
    WaitUs(400);
    EXPECT_EQ(m_api->QZ_MassStorageGetCurrentBRAMBuffer(), 0);
}

TEST_F(StreamTest, ResetBringsTheUnitBackToItsDefaults) {
    m_api->QZ_MassStorageSetAddrWrapMode(1);
    m_api->SD_MassStorageSetNumPages(3);
    m_api->SM_SetSwitchMask(2, 1);
    m_api->QZ_Reset();
    EXPECT_EQ(Unit().Control() & 0x800000u, 0u);
    EXPECT_EQ(Unit().Mux(), 0u);
    EXPECT_EQ(Unit().Control() & 0x3F000000u, 15u << 24);
    EXPECT_EQ(Fpga().Get(fpga::SM_CTRL) & 0x20000u, 0u);
    EXPECT_EQ(Fpga().Get(fpga::SM_SWITCH0), 0u);
}

}  // namespace
