// Creation, register discovery and the FPGA kinds of the hardware layer.
#include "nandapi/NandApiFixture.h"

#include <cstdio>

#include "frame/LM_Phapi.h"
#include "sim/fpga/NandFpga.h"
#include "sim/fpga/FpgaAddressMap.h"

namespace {

using nandapi_test::Contains;
using nandapi_test::HostErrorOf;
using nandapi_test::NandApiTest;
namespace fpga = sim::fpga;

// A host that records which register addresses the layer asks for.
class RecordingHost : public sim::SimHost {
public:
    using sim::SimHost::SimHost;
    uint32_t SingleSktBaseAddrGet() override {
        asked.push_back("single");
        return SimHost::SingleSktBaseAddrGet();
    }
    uint32_t GangSktBaseAddrGet() override {
        asked.push_back("gang");
        return SimHost::GangSktBaseAddrGet();
    }
    uint32_t CompareAddrGet() override {
        asked.push_back("compare");
        return SimHost::CompareAddrGet();
    }
    uint32_t RegAddrGet(HW_RES_ID_E id) override {
        asked.push_back(std::to_string(id));
        return SimHost::RegAddrGet(id);
    }
    std::vector<std::string> asked;
};

struct KindCase {
    uint16_t version;
    uint8_t revision;
    const char* version_line;
    const char* kind_line;  // nullptr: no line for this kind
};

class SequencerlessKindTest : public NandApiTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SequencerlessKindTest, IsUsedAsTheStandardFpgaWithItsMessage) {
    const KindCase& c = GetParam();
    ASSERT_FALSE(Start(c.version, c.revision));
    std::vector<std::string> expected = {c.version_line};
    if (c.kind_line != nullptr) expected.push_back(c.kind_line);
    EXPECT_EQ(Host().EventLog(), expected);
    EXPECT_TRUE(Contains(DebugLines(), c.version_line));
    EXPECT_FALSE(m_api->SpeedUpInstalled());
    EXPECT_FALSE(m_api->IsQZSupported());
    EXPECT_FALSE(m_api->IsDUTSpecificCESupported());
    EXPECT_TRUE(m_api->m_FPGA_ERR_REC_p.IsNull());
    EXPECT_EQ(m_api->m_FPGAVersion, c.version);
    EXPECT_EQ(m_api->m_FPGARevision, c.revision);
    // No self-test ran: the sequencer is not there to test.
    EXPECT_FALSE(Contains(DebugLines(), "FPGARegisterTest"));
    EXPECT_TRUE(Contains(DebugLines(), "Error Bits Checking for Sector Disabled"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SequencerlessKindTest,
    ::testing::Values(KindCase{0x0008, 0, "FPGA version (0x8; revision 0)", "Using standard FPGA (0x8)"},
                      KindCase{0x0FFF, 9, "FPGA version (0xFFF; revision 9)", "Using standard FPGA (0xFFF)"},
                      KindCase{0xF019, 2, "FPGA version (0xF019; revision 2)", "Using Nandx16 TSOP FPGA (0xF019)"},
                      KindCase{0xF200, 7, "FPGA version (0xF200; revision 7)", nullptr}),
    [](const ::testing::TestParamInfo<KindCase>& info) {
        char name[16];
        std::snprintf(name, sizeof name, "V%04X", info.param.version);
        return std::string(name);
    });

TEST_F(NandApiTest, VersionBelowEightFailsAfterItsEventLogLine) {
    auto error = Start(0x0007, 0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "wrong FPGA version");
    EXPECT_EQ(Host().EventLog(),
              (std::vector<std::string>{"FPGA version (0x7; revision 0)",
                                        "I expect to see a standard FPGA version 8 or higher, but this is version 0x7"}));
}

TEST_F(NandApiTest, NullHostReturnsOneAndTouchesNoRegister) {
    Build(0x0008, 0);
    const uint64_t before = Prog().Bus().Accesses();
    EXPECT_EQ(m_api->Initialize(nullptr, false), 1);
    EXPECT_EQ(Prog().Bus().Accesses(), before);
    EXPECT_TRUE(Host().EventLog().empty());
}

TEST_F(NandApiTest, RegistersAreAskedOfTheHostInOrder) {
    Build(0x0008, 0);
    RecordingHost host(Prog().Clock());
    ASSERT_EQ(m_api->Initialize(&host, false), 0);
    EXPECT_EQ(host.asked, (std::vector<std::string>{"single", "gang", "compare", "4", "0", "1", "2", "3", "13", "14",
                                                    "15", "16", "7", "26", "21", "8", "9", "5", "12"}));
    EXPECT_EQ(m_api->m_GangPort.Addr(), fpga::GANG_PORT_ADDR);
    EXPECT_EQ(m_api->m_DutDataReg[3].Addr(), fpga::ResourceAddress(HWREG_DUT3_DATA));
    // Sequencer registers, block RAM and streaming registers follow from the block base.
    EXPECT_EQ(m_api->m_SM_CTRL_REG.Addr(), fpga::Addr(fpga::SM_CTRL));
    EXPECT_EQ(m_api->m_QZ_BRAM_ADDR_REG.Addr(), fpga::Addr(fpga::QZ_BRAM_ADDR));
    EXPECT_EQ(m_api->m_FPGA_BRAM3_p.Addr(), fpga::Addr(fpga::BRAM3));
    EXPECT_EQ(m_api->m_MS_CTRL_REG.Addr(), fpga::MS_CTRL_ADDR);
    m_api->DeleteObj();  // while its host still lives
    m_api = nullptr;
}

TEST_F(NandApiTest, LivesInThePoolAndRestoresTheDefaultsWhenDeleted) {
    ASSERT_FALSE(Start(0x0008, 0));
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    Fpga().Set(fpga::ADDR_MODE, 0x0110);
    m_api->DeleteObj();
    m_api = nullptr;
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    EXPECT_TRUE(Contains(DebugLines(), "NANDHardwareAPI: dtor"));
    EXPECT_TRUE(Contains(Host().Notices(), "HwSettingSet(0)"));
    // NAND address mode (bit 8) and legacy wiring (bit 4) are off again.
    EXPECT_EQ(Fpga().Get(fpga::ADDR_MODE), 0x0000u);
}

TEST_F(NandApiTest, PerSectorErrorBitsWithoutARecordAreaFail) {
    Build(0x0008, 0);
    Host().SetSetting("Error bits allowed per sector", 3);
    auto error = HostErrorOf([&] { m_api->Initialize(&Host(), false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
}

struct SequencerKindCase {
    uint16_t version;
    uint8_t revision;
    const char* kind_line;
    bool qz;
    bool dut_specific_ce;
    bool error_records;
};

class SequencerKindTest : public NandApiTest, public ::testing::WithParamInterface<SequencerKindCase> {};

TEST_P(SequencerKindTest, DecodesTheKindAndPassesTheSelfTestsOnAHealthyFpga) {
    const SequencerKindCase& c = GetParam();
    ASSERT_FALSE(Start(c.version, c.revision));
    EXPECT_EQ(Host().EventLog().back(), c.kind_line);
    EXPECT_TRUE(m_api->SpeedUpInstalled());
    EXPECT_EQ(m_api->IsQZSupported(), c.qz);
    EXPECT_EQ(m_api->IsDUTSpecificCESupported(), c.dut_specific_ce);
    EXPECT_EQ(m_api->m_FPGA_ERR_REC_p.IsNull(), !c.error_records);
    if (c.error_records) {
        EXPECT_EQ(m_api->m_FPGA_ERR_REC_p.Addr(), fpga::Addr(fpga::ERR_REC));
    }
    EXPECT_EQ(m_api->m_FPGARevision, c.qz ? 0 : c.revision);
    EXPECT_EQ(m_api->m_QZRevision, c.qz ? c.revision : 0);
    EXPECT_EQ(m_api->m_FPGA_BRAM_p.Addr(), fpga::Addr(c.qz ? fpga::BRAM_QZ : fpga::BRAM));
    EXPECT_EQ(m_api->m_FPGA_BRAM3_p.Addr(), fpga::Addr(c.qz ? fpga::BRAM3_QZ : fpga::BRAM3));

    const auto lines = DebugLines();
    const auto reg_test = std::find(lines.begin(), lines.end(), "FPGARegisterTest");
    ASSERT_NE(reg_test, lines.end());
    EXPECT_NE(std::find(reg_test, lines.end(), "FPGATest_BRAM"), lines.end());
    // The tests leave the block RAM zeroed and the pattern buffer freed.
    EXPECT_EQ(Prog().Nand().Bram().Word32((c.qz ? fpga::BRAM_QZ : fpga::BRAM) + 0x40), 0u);
    EXPECT_EQ(Prog().Nand().Bram().Word32(fpga::SM_NAND_ADDR + 0x3C), 0u);
    EXPECT_EQ(Host().LiveAllocations(), 0u);
    EXPECT_TRUE(Prog().Bus().Anomalies().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SequencerKindTest,
    ::testing::Values(
        SequencerKindCase{0xF110, 3, "Using Nand accelerated FPGA (0xF110; revision 3)", false, false, false},
        SequencerKindCase{0xF111, 5, "Using Nand accelerated FPGA (0xF111; revision 5)", false, true, false},
        // The obsolete-revision rule covers 0xF110 and 0xF111 only.
        SequencerKindCase{0xF116, 1, "Using Nand accelerated FPGA (0xF116; revision 1)", false, false, true},
        SequencerKindCase{0xF112, 3, "Using Nand-QZ FPGA (0xF112; revision 3)", true, false, false}),
    [](const ::testing::TestParamInfo<SequencerKindCase>& info) {
        char name[24];
        std::snprintf(name, sizeof name, "V%04X_R%d", info.param.version, info.param.revision);
        return std::string(name);
    });

struct ObsoleteCase {
    uint16_t version;
    uint8_t revision;
    const char* message;
    bool speed_up_after;
};

class ObsoleteRevisionTest : public NandApiTest, public ::testing::WithParamInterface<ObsoleteCase> {};

TEST_P(ObsoleteRevisionTest, IsAnInternalError) {
    const ObsoleteCase& c = GetParam();
    auto error = Start(c.version, c.revision);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->file, "..\\NANDAPI");
    EXPECT_TRUE(test::AnyContains(DebugLines(), c.message));
    EXPECT_EQ(m_api->SpeedUpInstalled(), c.speed_up_after);
}

INSTANTIATE_TEST_SUITE_P(Revisions, ObsoleteRevisionTest,
                         ::testing::Values(ObsoleteCase{0xF110, 2, "obsolete FPGA revision 0x2", false},
                                           ObsoleteCase{0xF111, 0, "obsolete FPGA revision 0x0", false},
                                           ObsoleteCase{0xF112, 1, "obsolete FPGA revision 0x1", true}));

TEST_F(NandApiTest, PerSectorErrorBitsOnAnAcceleratedFpgaWithoutRecordsFail) {
    Build(0xF110, 6);
    Host().SetSetting("Error bits allowed per sector", 3);
    auto error = HostErrorOf([&] { m_api->Initialize(&Host(), false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
}

struct SectorCase {
    uint32_t structure;
    const char* line;  // nullptr: no line
};

class SectorStructureTest : public NandApiTest, public ::testing::WithParamInterface<SectorCase> {};

TEST_P(SectorStructureTest, IsShownWhenPerSectorCheckingIsOn) {
    Build(0xF116, 2);
    Host().SetSetting("Error bits allowed per sector", 3);
    Host().SetSetting("sector structure for error bits", GetParam().structure);
    ASSERT_EQ(m_api->Initialize(&Host(), false), 0);
    EXPECT_EQ(m_api->m_ErrBitsAllowedPerSector, 3);
    EXPECT_EQ(m_api->m_SectorStructure, GetParam().structure);
    const auto lines = DebugLines();
    EXPECT_TRUE(Contains(lines, "ErrBitsAllowedPerSector = #3 "));
    EXPECT_EQ(test::AnyContains(lines, "Sector Structre for Error Bits:"), GetParam().line != nullptr);
    if (GetParam().line != nullptr) {
        EXPECT_TRUE(Contains(lines, GetParam().line));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Structures, SectorStructureTest,
    ::testing::Values(
        SectorCase{0, "Sector Structre for Error Bits: 528B (continuous from main area to spare area)"},
        SectorCase{1, "Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)"},
        SectorCase{2, nullptr}));

TEST_F(NandApiTest, SectorStructureIsNotShownWithoutPerSectorChecking) {
    Build(0xF116, 2);
    Host().SetSetting("sector structure for error bits", 1);
    ASSERT_EQ(m_api->Initialize(&Host(), false), 0);
    EXPECT_FALSE(test::AnyContains(DebugLines(), "Sector Structre"));
    EXPECT_TRUE(Contains(DebugLines(), "Error Bits Checking for Sector Disabled"));
}

}  // namespace
