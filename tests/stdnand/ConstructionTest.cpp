// The algorithm object: created by the device file in the aligned buffer pool,
// handed to the host as its CVAlgorithm view, set up by Initialize with the
// hardware layer and the scheme, and released in order when destroyed.
#include "frame/ModuleLoad.h"
#include "stdnand/StdNandFixture.h"

namespace stdnand_test {
namespace {

using SAM_K521Hxxx_BGA::_parms;
using SAM_K521Hxxx_BGA::alg_params;

class ConstructionTest : public StdNandTest {
protected:
    ConstructionTest() { config.fpga_version = sim::fpga::FPGA_STANDARD; }
};

TEST_F(ConstructionTest, AlgoCreateHandsOutTheCVAlgorithmViewOfAPoolObject) {
    CVAlgorithm* view = test::LinkedTest::Alg();
    ASSERT_NE(view, nullptr);
    StdNand* alg = dynamic_cast<StdNand*>(view);
    ASSERT_NE(alg, nullptr);
    EXPECT_EQ(view, alg->View());
    EXPECT_NE(static_cast<void*>(view), static_cast<void*>(alg)) << "the view is not the object's start";
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    EXPECT_EQ(view->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_STDNAND);
    EXPECT_EQ(view->GetDevParms(), &_parms);
}

TEST_F(ConstructionTest, RecordsOfThisBuild) {
    EXPECT_EQ(_parms.mfr_id, 0xEC);
    EXPECT_EQ(_parms.dev_id, 0xB1);
    EXPECT_EQ(_parms.data_width, 16);
    EXPECT_EQ(_parms.dev_size, 0x4200000u);
    EXPECT_EQ(_parms.num_sectors, 1024u);
    EXPECT_EQ(_parms.host_half24, 130);
    EXPECT_EQ(_parms.erase_polls, 3000u);
    EXPECT_EQ(_parms.prog_timeout, 500u);
    EXPECT_EQ(_parms.bbmark_offset, 0x8000u);
    EXPECT_EQ(_parms.cmd_flags, 1u);
    EXPECT_EQ(_parms.timing_flags, 1u);
    EXPECT_EQ(_parms.layout_flags, 0u);
    EXPECT_EQ(SAM_K521Hxxx_BGA::_pins[0].pin_no, 31u);
    EXPECT_EQ(SAM_K521Hxxx_BGA::_pins[13].pin_no, 188u);
    EXPECT_EQ(SAM_K521Hxxx_BGA::_pins[126].pin_kind, 4u);
    EXPECT_EQ(SAM_K521Hxxx_BGA::_sects[1].sect_end, 0x41FFFFFu);
    EXPECT_EQ(alg_params.ale_style, 2u);
    EXPECT_EQ(alg_params.pin_ce, 8);
    EXPECT_EQ(alg_params.bbm_setting_name, nullptr);

    StdNand& alg = Alg();
    EXPECT_EQ(alg.m_PageWords, 1056u);
    EXPECT_EQ(alg.m_PageBytes, 2112u);
    EXPECT_EQ(alg.m_BadBlkmarkOffset, 0u);
    EXPECT_EQ(alg.m_DataCompareMask, 0);
    EXPECT_TRUE(alg.m_bResetBeforeProgram);
    EXPECT_FALSE(alg.m_bResetBeforeRead);
    EXPECT_FALSE(alg.m_bLegacyNandWiring);
}

TEST_F(ConstructionTest, InitializeTakesHardwareLayerAndSchemeFromThePoolAndDestroyReleasesThem) {
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 3) << "algorithm, hardware layer, scheme";
    EXPECT_NE(Alg().m_nand_api_p, nullptr);
    EXPECT_NE(Alg().m_bb_mgr_p, nullptr);
    EXPECT_TRUE(Alg().m_bBBMgrReady);
    ASSERT_TRUE(Prog().Destroy());
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    EXPECT_EQ(Host().LiveAllocations(), 0u);
    const auto debug = Kernel().DebugLines();
    EXPECT_TRUE(AnyContains(debug, "StdNand dtor"));
}

TEST_F(ConstructionTest, SecondInitializeKeepsObjectsAndReadsSettingsAgain) {
    ASSERT_NO_FATAL_FAILURE(InitOk());
    BadBlockMgr* scheme = Alg().m_bb_mgr_p;
    Host().SetSetting("Verify Level", 50);
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_EQ(Alg().m_bb_mgr_p, scheme);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 3);
    EXPECT_EQ(Alg().m_VerifyStep, 2);
}

TEST_F(ConstructionTest, SmallAnswers) {
    ASSERT_NO_FATAL_FAILURE(InitOk());
    void* out = &out;
    EXPECT_TRUE(Alg().IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(Alg().IsSupported(AlgorithmTypes::ALG_SUPPORT_QZ, nullptr)) << "standard FPGA";
    EXPECT_EQ(Alg().Protect(), ALG_OK);
    EXPECT_EQ(Alg().VerifySecProt(), ALG_OK);
    EXPECT_EQ(Alg().ReadSecProt(), ALG_OK);
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "StdNand::Protect()"));
}

TEST_F(ConstructionTest, StreamingQueryBeforeInitializeIsAUsageError) {
    auto error = HostErrorOf([&] { Alg().IsSupported(AlgorithmTypes::ALG_SUPPORT_QZ, nullptr); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
}

}  // namespace
}  // namespace stdnand_test

namespace stdnand_test {
namespace {

struct FpgaKindCase {
    uint16_t version;
    uint8_t revision;
    bool sequencer;
    bool streaming;
};

void PrintTo(const FpgaKindCase& c, std::ostream* os) {
    *os << "FPGA 0x" << std::hex << c.version << " revision " << std::dec << int(c.revision);
}

class FpgaKindTest : public StdNandTest, public ::testing::WithParamInterface<FpgaKindCase> {
protected:
    FpgaKindTest() {
        config.fpga_version = GetParam().version;
        config.fpga_revision = GetParam().revision;
    }
};

TEST_P(FpgaKindTest, InitializeOnEachKind) {
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 3);
    EXPECT_EQ(Alg().m_nand_api_p->SpeedUpInstalled(), GetParam().sequencer);
    EXPECT_EQ(Alg().ProcessorDrivenOnly(), !GetParam().sequencer);
    EXPECT_EQ(Alg().IsSupported(AlgorithmTypes::ALG_SUPPORT_QZ, nullptr), GetParam().streaming);
    EXPECT_EQ(Contains(Host().EventLog(), "WARNNING: Hastrel can't fully support checking BB mark within data file\n"),
              GetParam().streaming);
    ASSERT_TRUE(Prog().Destroy());
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FpgaKindTest,
                         ::testing::Values(FpgaKindCase{0x0008, 0, false, false}, FpgaKindCase{0xF019, 1, false, false},
                                           FpgaKindCase{0xF110, 3, true, false}, FpgaKindCase{0xF111, 6, true, false},
                                           FpgaKindCase{0xF116, 1, true, false}, FpgaKindCase{0xF112, 2, true, true},
                                           FpgaKindCase{0xF112, 3, true, true}));

class StreamingTest : public StdNandTest {
protected:
    StreamingTest() {
        config.fpga_version = 0xF112;
        config.fpga_revision = 2;
    }
};

TEST_F(StreamingTest, SwitchedOffByTheSettingForTheModulesLife) {
    Host().SetSetting("Disable Hastrel", 1);
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_FALSE(Alg().IsSupported(AlgorithmTypes::ALG_SUPPORT_QZ, nullptr));
    EXPECT_TRUE(Contains(Host().EventLog(), "Disable QZ as special feature disabled it\n"));
    Host().SetSetting("Disable Hastrel", 0);
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_FALSE(Alg().IsSupported(AlgorithmTypes::ALG_SUPPORT_QZ, nullptr));
}

// Construction with records other than this build's, in the pool of a freshly
// registered facade.
class RecordsTest : public test::FacadeTest {
protected:
    void SetUp() override {
        test::FacadeTest::SetUp();
        parms = SAM_K521Hxxx_BGA::_parms;
        nand = SAM_K521Hxxx_BGA::alg_params;
    }
    StdNand* Create() {
        return StdNand::CreateObj(&parms, SAM_K521Hxxx_BGA::_pins, SAM_K521Hxxx_BGA::_sects, &nand, 0, 0, 0, 0, 0, mark8);
    }
    void Destroy(StdNand* alg) {
        alg->~StdNand();
        LM_Phapi::AlignedBufFree(alg);
    }
    DEVPARMS parms;
    StdNandParamsPins nand;
    bool mark8 = false;
};

TEST_F(RecordsTest, MarkOffsetAndCompareMaskFollowTheBusWidth) {
    struct Case {
        uint8_t width;
        uint32_t bbmark_offset;
        bool mark8;
        uint32_t offset;
        uint16_t mask;
    };
    for (const Case& c : {Case{16, 0, true, 2, 0x0000}, Case{16, 0, false, 0, 0x0000}, Case{8, 0x8003, false, 3, 0xFF00},
                          Case{8, 0, false, 5, 0xFF00}, Case{16, 0x8007, true, 7, 0x0000}}) {
        parms.data_width = c.width;
        parms.bbmark_offset = c.bbmark_offset;
        mark8 = c.mark8;
        StdNand* alg = Create();
        ASSERT_NE(alg, nullptr);
        EXPECT_EQ(alg->m_BadBlkmarkOffset, c.offset) << "x" << int(c.width) << " 0x" << std::hex << c.bbmark_offset;
        EXPECT_EQ(alg->m_DataCompareMask, c.mask);
        EXPECT_EQ(alg->m_PageBytes, 1056u * c.width / 8);
        Destroy(alg);
    }
}

TEST_F(RecordsTest, AdapterK317NeedsItsSEPinOrNoObjectIsMade) {
    parms.adapter_no = StdNand::ADAPTER_K317;
    nand.pin_se = static_cast<PIN_NAME_E>(100);
    auto error = HostErrorOf([&] { Create(); });
    ASSERT_TRUE(error) << "with a host linked the refusal is its error";
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "m_pinSE must be A9 on adapter K317");
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    ResetModuleForNewLoad();  // as at AlgoCreate: no host yet
    EXPECT_EQ(Create(), nullptr);
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "m_pinSE must be A9 on adapter K317"));
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    nand.pin_se = static_cast<PIN_NAME_E>(169);
    StdNand* alg = Create();
    ASSERT_NE(alg, nullptr);
    EXPECT_TRUE(alg->m_bLegacyNandWiring);
    Destroy(alg);
}

TEST_F(RecordsTest, ObsoleteRecordOnlyOnALegacyWiredAdapter) {
    StdNandParams old = {1024, 1024, 64, 20, 1024, 32, 2, 500, 500};
    ResetModuleForNewLoad();  // as at AlgoCreate: no host yet
    EXPECT_EQ(StdNand::CreateObj(&parms, SAM_K521Hxxx_BGA::_pins, SAM_K521Hxxx_BGA::_sects, &old, false), nullptr);
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "Obsolete ctor used; please use Parameterset with Pins"));
    parms.adapter_no = StdNand::ADAPTER_K317;
    StdNand* alg = StdNand::CreateObj(&parms, SAM_K521Hxxx_BGA::_pins, SAM_K521Hxxx_BGA::_sects, &old, false);
    ASSERT_NE(alg, nullptr);
    EXPECT_EQ(alg->m_pinCE, 8);
    EXPECT_EQ(alg->m_pinWE, 166);
    EXPECT_EQ(alg->m_pinOE, 167);
    EXPECT_EQ(alg->m_pinALE, 165);
    EXPECT_EQ(alg->m_pinCLE, 164);
    EXPECT_EQ(alg->m_pinSE, 169);
    Destroy(alg);
}

TEST_F(RecordsTest, SixtyFourBitFormTakesItsKindAndSectorGroups) {
    DEVSECTORGROUPS groups[2] = {{0, 0, 0x10800, 1024}, {0, 0, 0, 0}};
    DEVPARMS_64 parms64{};
    StdNand* alg = StdNand::CreateObj(&parms, SAM_K521Hxxx_BGA::_pins, groups, &nand, nullptr, nullptr, &parms64,
                                      AlgorithmTypes::ALGO_TYPE_8, 1, 2, 3, 4, 5, false);
    ASSERT_NE(alg, nullptr);
    EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_8);
    EXPECT_EQ(alg->GetDevSectorGroups(), groups);
    EXPECT_EQ(alg->GetDevParms64(), &parms64);
    EXPECT_EQ(alg->GetDevSectors(), nullptr);
    EXPECT_EQ(alg->m_DieImgStart, 2u);
    EXPECT_EQ(alg->m_WholeMaxSize, 5u);
    Destroy(alg);
}

}  // namespace
}  // namespace stdnand_test
