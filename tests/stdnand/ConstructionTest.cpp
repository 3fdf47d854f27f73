// The algorithm object: created by the device file in the aligned buffer pool,
// handed to the host as its CVAlgorithm view, set up by Initialize with the
// hardware layer and the scheme, and released in order when destroyed.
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
