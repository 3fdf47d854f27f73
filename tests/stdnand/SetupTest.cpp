// Initialize: the job settings of the algorithm with their defaults and checks,
// the data-path decisions and the extra IDs.
#include "stdnand/SAM_K521Hxxx_BGA.h"
#include "stdnand/StdNandFixture.h"

namespace stdnand_test {
namespace {

// Base of the Initialize tests. The FPGA version is set in the constructor because gtest runs that
// before SetUp, where the configuration is put to use.
class SetupTest : public StdNandTest {
protected:
    SetupTest() { config.fpga_version = sim::fpga::FPGA_STANDARD; }
};

// One setting that Initialize must refuse in the given job type, with the exact error expected.
struct RefusedSetting {
    const char* name;
    uint32_t value;
    int job_type;
    uint32_t code;
    const char* message;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing case would be shown as raw bytes instead of, say, "Verify Level" 75.
void PrintTo(const RefusedSetting& c, std::ostream* os) { *os << '"' << c.name << "\" " << c.value; }

class RefusedSettingTest : public SetupTest, public ::testing::WithParamInterface<RefusedSetting> {};

// Job type and setting go in before Init, which reads them. The file name is compared as well, so
// an equal error raised elsewhere does not pass.
TEST_P(RefusedSettingTest, EndsInitializeWithItsError) {
    const RefusedSetting& c = GetParam();
    Host().SetJobType(c.job_type);
    Host().SetSetting(c.name, c.value);
    auto error = Init();
    // Guards the dereferences below, as an Initialize without error returns an empty result.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->file, "StdNand_Setup.cpp");
}

// These rows pair with accepted ones further down: 15 error bits are refused and 14 taken, and
// "Fill00 to Initial BB" = 1 fails in job type 2 but passes in job type 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedSettingTest,
    ::testing::Values(
        RefusedSetting{"Error bits allowed in one page", 15, 1, ERR_ALG_FAILURE,
                       "Error bits allowed in one page exceeds maximum of 16"},
        RefusedSetting{"Verify Level", 75, 1, ERR_ALG_FAILURE, "Unexpected setting for Verify Level"},
        RefusedSetting{"Verify After Programming", 2, 1, ERR_ALG_FAILURE,
                       "Unexpected setting for Verify After Programming"},
        RefusedSetting{"Fill00 to Initial BB", 1, 2, ERR_ALG_FAILURE,
                       "\"Fill00 to Initial BB\" can only be used in Program Job"}));

// One setting that Initialize must take. The check is a function because each row looks at a
// different member of the module.
struct AcceptedSetting {
    const char* name;
    uint32_t value;
    int job_type;
    std::function<void(const StdNand&)> check;
};

void PrintTo(const AcceptedSetting& c, std::ostream* os) { *os << '"' << c.name << "\" " << c.value; }

class AcceptedSettingTest : public SetupTest, public ::testing::WithParamInterface<AcceptedSetting> {};

TEST_P(AcceptedSettingTest, IsTaken) {
    const AcceptedSetting& c = GetParam();
    Host().SetJobType(c.job_type);
    Host().SetSetting(c.name, c.value);
    // InitOk can only end itself on a fatal failure, so without this wrapper the check would run
    // on a module that was not initialized.
    ASSERT_NO_FATAL_FAILURE(InitOk());
    c.check(Alg());
}

// Verify Level turns into a step of 100 divided by the level: 25 gives 4 and 10 gives 10. Some
// rows hold values that do not end Initialize but are replaced: a bad block maximum of 1024
// becomes 20, mark position 32 becomes 0 and 11 extra IDs become none.
INSTANTIATE_TEST_SUITE_P(
    Settings, AcceptedSettingTest,
    ::testing::Values(
        AcceptedSetting{"Error bits allowed in one page", 14, 1,
                        [](const StdNand& a) { EXPECT_EQ(a.m_ErrBitsAllowedPerPage, 14u); }},
        AcceptedSetting{"Verify Level", 25, 1, [](const StdNand& a) { EXPECT_EQ(a.m_VerifyStep, 4); }},
        AcceptedSetting{"Verify Level", 10, 1, [](const StdNand& a) { EXPECT_EQ(a.m_VerifyStep, 10); }},
        AcceptedSetting{"Verify After Programming", 1, 1, [](const StdNand& a) { EXPECT_TRUE(a.m_bVerifyAfterProg); }},
        AcceptedSetting{"Fill00 to Initial BB", 0, 2, [](const StdNand& a) { EXPECT_FALSE(a.m_bFill00ToInitialBB); }},
        AcceptedSetting{"Fill00 to Initial BB", 1, 1, [](const StdNand& a) { EXPECT_TRUE(a.m_bFill00ToInitialBB); }},
        AcceptedSetting{"BB: max allowed", 1024, 1, [](const StdNand& a) { EXPECT_EQ(a.m_BlkBadMax, 20u); }},
        AcceptedSetting{"BB: max allowed", 100, 1, [](const StdNand& a) { EXPECT_EQ(a.m_BlkBadMax, 100u); }},
        AcceptedSetting{"BB: mark position", 3, 1, [](const StdNand& a) { EXPECT_EQ(a.m_BadBlkmarkOffset, 3u); }},
        AcceptedSetting{"BB: mark position", 32, 1, [](const StdNand& a) { EXPECT_EQ(a.m_BadBlkmarkOffset, 0u); }},
        AcceptedSetting{"BB: mark mask", 0x00FF, 1, [](const StdNand& a) { EXPECT_EQ(a.m_BBMarkCompMask, 0x00FF); }},
        AcceptedSetting{"Check BB Marker In DataFile", 0, 1,
                        [](const StdNand& a) { EXPECT_FALSE(a.m_bCheckBBMarkInImage); }},
        AcceptedSetting{"Hardware ECC", 2, 1, [](const StdNand& a) { EXPECT_FALSE(a.m_bHardwareECC); }},
        AcceptedSetting{"forcely close safety ID check", 1, 1,
                        [](const StdNand& a) { EXPECT_TRUE(a.m_bNoSafetyIDCheck); }},
        AcceptedSetting{"extra ID: check extra IDs", 11, 1, [](const StdNand& a) { EXPECT_EQ(a.m_ExtraIDCount, 0u); }}));

// Sets no job setting, so a changed default shows up here first.
TEST_F(SetupTest, DefaultsOfThisBuild) {
    ASSERT_NO_FATAL_FAILURE(InitOk());
    const StdNand& a = Alg();
    EXPECT_TRUE(a.m_bCheckBBMarkInImage);
    EXPECT_EQ(a.m_ErrBitsAllowedPerPage, 0u);
    EXPECT_EQ(a.m_VerifyStep, 1);
    EXPECT_EQ(a.m_BBHandlingType, 1u);
    EXPECT_EQ(a.m_BBMarkStyle, BBMARK_DEFAULT);
    EXPECT_EQ(a.m_ReadyBitMask, 0x40);
    EXPECT_EQ(a.m_uSdelayBusyPoll, 0u);
    // Fatal, because the next lines read through the pointer.
    ASSERT_NE(a.m_die_info_p, nullptr);
    EXPECT_EQ(a.m_die_info_p->first_blk, 0u);
    EXPECT_EQ(a.m_die_info_p->last_blk, 1023u);
    EXPECT_EQ(a.m_die_info_p->dev_id, 0xB1u);
    const auto log = Host().EventLog();
    EXPECT_TRUE(Contains(log, "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n"));
    EXPECT_FALSE(AnyContains(log, "Disable QZ"));
    // The streamed front() is evaluated only when the expectation fails, thus never on an empty
    // list.
    EXPECT_TRUE(Host().Anomalies().empty()) << Host().Anomalies().front();
}

TEST_F(SetupTest, SettingsArePostedToTheEventLog) {
    Host().SetSetting("Error bits allowed in one page", 3);
    Host().SetSetting("Verify Level", 50);
    Host().SetSetting("Verify After Programming", 0);
    ASSERT_NO_FATAL_FAILURE(InitOk());
    const auto log = Host().EventLog();
    EXPECT_TRUE(Contains(log, "Error bits allowed in one page=3"));
    EXPECT_TRUE(Contains(log, "Verify After Programming=0"));
    EXPECT_TRUE(Contains(log, "Verify Level=50"));
}

// The second ID is left unset on purpose: it must still count, read 0xFFFF and keep its place in
// the line. The array counts from 0, so the second ID is m_ExtraID[1].
TEST_F(SetupTest, ExtraIDsAreListedInOneLine) {
    Host().SetSetting("extra ID: check extra IDs", 3);
    Host().SetSetting("extra ID: 1th ID value", 0x12);
    Host().SetSetting("extra ID: 3th ID value", 0x9A);
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_EQ(Alg().m_ExtraIDCount, 3u);
    EXPECT_EQ(Alg().m_ExtraID[1], 0xFFFF);
    EXPECT_TRUE(Contains(Host().EventLog(), "check #3 extra IDs: _0x12_0xFFFF_0x9A"));
}

TEST_F(SetupTest, BusyPollDelayFollowsTheTimingFlags) {
    // The value 3 from bit 8 up selects 350 microseconds, where the unchanged record gives 0. It
    // must be in place before Initialize, which works out the delay.
    SAM_K521Hxxx_BGA::_parms.timing_flags |= 3u << 8;
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_EQ(Alg().m_uSdelayBusyPoll, 350u);
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "m_uSdelayBusyPoll = #350(uS)"));
}

TEST_F(SetupTest, ReadyBitGivenByTheCommandFlags) {
    // Bit 23 is set together with a bit number in the bits from 20 up. The number 5 gives the mask
    // 1 << 5 = 0x20 in place of the default 0x40.
    SAM_K521Hxxx_BGA::_parms.cmd_flags |= 0x800000 | 5u << 20;
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_EQ(Alg().m_ReadyBitMask, 0x20);
}

// Detection value 2 takes the mark style from the scheme, so the log must carry both the warning
// and the style's name.
TEST_F(SetupTest, SchemeMarkStyleIsAnnouncedWhenDetectionIsOn) {
    Host().SetSetting("bad block detection", 2);
    ASSERT_NO_FATAL_FAILURE(InitOk());
    const auto log = Host().EventLog();
    EXPECT_TRUE(Contains(log, "WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n"));
    EXPECT_TRUE(Contains(log, "BBM Use BBMARK_DEFAULT BB mark style\n"));
}

TEST_F(SetupTest, FreePageSkippingAllocatesItsRecordsAndKeepsStreamingOff) {
    Host().SetSetting("Skip Free Pages", 1);
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_NE(Alg().m_pPageFreeStatus, nullptr);
    ASSERT_NE(Alg().m_pBlockLastFreeSpaceBgnPage, nullptr);
    // Entry 1023 belongs to the device's last block, so this also shows that the records reach the
    // end and start as 0xFFFF.
    EXPECT_EQ(Alg().m_pBlockLastFreeSpaceBgnPage[1023], 0xFFFF);
    EXPECT_TRUE(StdNand::bDisable_QZ);
    EXPECT_TRUE(Contains(Host().EventLog(), "Disable QZ as Skip Free Pages enabled.\n"));
    // Initializes the same module object a second time. bDisable_QZ is a static member, and
    // turning the setting off does not reset it.
    Host().SetSetting("Skip Free Pages", 0);
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_TRUE(StdNand::bDisable_QZ) << "never cleared while the module lives";
}

// On-chip ECC turns QZ off too, with its own reason in the log.
TEST_F(SetupTest, HardwareEccMakesEveryBlockExpectOnChipEcc) {
    Host().SetSetting("Hardware ECC", 1);
    ASSERT_NO_FATAL_FAILURE(InitOk());
    EXPECT_EQ(Alg().QueryExpOnChipECCState(7), 0x0F);
    EXPECT_TRUE(Contains(Host().EventLog(), "Disable QZ as On-Chip ECC enabled.\n"));
}

TEST_F(SetupTest, AddressStylesGiveTheSequencerAddressBytes) {
    ASSERT_NO_FATAL_FAILURE(InitOk());
    // Each set bit of the style adds one address byte to a base of 3, up to 5 in all: style 4
    // gives 4, style 6 gives 5, and style 7 stays at 5 despite its three bits.
    const uint32_t expected[8] = {3, 4, 4, 5, 4, 5, 5, 5};
    for (uint32_t style = 0; style < 8; ++style) {
        Alg().m_AleStyle = style;
        NAND_API_PARMS p;
        Alg().InitAPIParams(&p);
        EXPECT_EQ(p.NumAddrBytes, expected[style]) << "style " << style;
        // Counted in 16-bit words: 1056 words are the 2112 bytes of a page.
        EXPECT_EQ(p.PageSize, 1056u);
        EXPECT_EQ(p.DataWidth, 16u);
        EXPECT_EQ(p.TwoByteReadCmd, 1);
    }
    // The first value past the table has to throw; HostErrorOf turns that into a result the test
    // can look at.
    Alg().m_AleStyle = 8;
    NAND_API_PARMS p;
    auto error = HostErrorOf([&] { Alg().InitAPIParams(&p); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "m_AleStyle invalid");
}

// An x16 small-page record with more spare words than the 33-entry mark
// template has entries: "BB: mark position" rebuilds the template.
StdNandParamsPins g_small_page;

// Builds the module on a changed copy of the device record. The copy has static lifetime because
// the module is handed its address, and it is taken anew on each call so that no earlier change
// carries over.
CVAlgorithm* CreateSmallPage() {
    g_small_page = SAM_K521Hxxx_BGA::alg_params;
    g_small_page.main_words = 256;
    // With 40 spare words, positions 33 to 39 exist in the page but not in the template of 33
    // entries, which is the gap the test below needs.
    g_small_page.spare_words = 40;
    StdNand* alg = StdNand::CreateObj(&SAM_K521Hxxx_BGA::_parms, SAM_K521Hxxx_BGA::_pins, SAM_K521Hxxx_BGA::_sects,
                                      &g_small_page, nullptr, 0, 0, 0, 0, 0, false);
    return alg != nullptr ? alg->View() : nullptr;
}

class SmallPageMarkTest : public SetupTest {
protected:
    // Swaps only the module under test; the rest of the setup stays that of SetupTest.
    AlgoCreator Creator() override { return &CreateSmallPage; }
};

TEST_F(SmallPageMarkTest, MarkPositionStaysInsideTheTemplate) {
    Host().SetSetting("BB: mark position", 31);
    // No error is expected here: 31 is the last position before the end code.
    ASSERT_FALSE(Init());
    EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[31], SBM_OR_0000);
    // The end code must survive the rebuild, as it closes the template.
    EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[32], SBM_END);
    EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[0], SBM_SKIP);
    // 32 would overwrite the end code, 33 and above lie past the template.
    for (uint32_t position : {32u, 33u, 39u}) {
        // Adds the position to each failure message, since the three rounds share the same
        // assertions.
        SCOPED_TRACE(position);
        // Each round gets a fresh programmer, so the setting has to be made after SetUp.
        TearDown();
        SetUp();
        Host().SetSetting("BB: mark position", position);
        auto error = Init();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        // All three positions must give this same error, up to 39, the last of the 40 spare words.
        EXPECT_EQ(error->message, "BB: mark position lies beyond the bad block mark template (positions 0 to 31)");
    }
}

}  // namespace
}  // namespace stdnand_test
