// Power-up, identification and power-down on four simulated devices.
#include "stdnand/StdNandFixture.h"

namespace stdnand_test {
namespace {

using Calls = std::vector<std::string>;

class PowerUpTest : public StdNandTest {
protected:
    PowerUpTest() { DeferStart(); }
    void UseRecordingScheme() { Host().SetSetting("Bad block handling type", RecordingScheme::ID); }
    std::vector<uint8_t> Primary() {
        return std::vector<uint8_t>(Alg().m_PrimaryBadBlockInfo_p, Alg().m_PrimaryBadBlockInfo_p + 1024);
    }
    // Puts a bad-block mark (spare word 0 of page 0) into a block of one socket's device.
    void MarkBad(int socket, uint32_t block) {
        std::vector<uint16_t> words = Device(socket).PageWords(block, 0);
        words[1024] = 0x0000;
        Device(socket).SetPageWords(block, 0, words);
    }
};

TEST_F(PowerUpTest, FactoryBadBlocksOfEverySocketReachTheSchemeInOrder) {
    Faults(1).bad_blocks = {5, 17};
    Faults(2).bad_blocks = {5};
    Faults(4).bad_blocks = {100};
    Start();
    UseRecordingScheme();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_EQ(Knobs().calls, (Calls{"NewDevicesNotify", "ReportBadBlock(0xC,5)", "ReportBadBlock(0x8,17)",
                                    "ReportBadBlock(0x1,100)", "ReportBackBadBlock", "PostBadBlockInfo",
                                    "BadBlocksReadNotify"}));
    std::vector<uint8_t> primary = Primary();
    EXPECT_EQ(primary[5], 0xC);
    EXPECT_EQ(primary[17], 0x8);
    EXPECT_EQ(primary[100], 0x1);
    EXPECT_EQ(std::count_if(primary.begin(), primary.end(), [](uint8_t b) { return b != 0; }), 3);
    EXPECT_TRUE(Failures().empty());
    EXPECT_TRUE(DeviceAnomalies().empty()) << ::testing::PrintToString(DeviceAnomalies());
    EXPECT_EQ(Alg().m_FirstOpFlags, 0xFF);
    EXPECT_TRUE(Contains(Host().EventLog(), "StdNand::IDCheckLoop: count = 256"));
}

TEST_F(PowerUpTest, SuppliesPinsAndPowerStateInTheirOrder) {
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    const auto& supplies = Host().SupplyCalls();
    ASSERT_EQ(supplies.size(), 3u);
    EXPECT_EQ(supplies[0].supply, 'A');
    EXPECT_EQ(supplies[0].level, 180);
    EXPECT_EQ(supplies[0].last, 0);
    EXPECT_EQ(supplies[1].supply, 'C');
    EXPECT_EQ(supplies[2].supply, 'B');
    EXPECT_EQ(supplies[2].last, 1);
    EXPECT_EQ(Host().PinLevel(12), PIN_HIGH);
    EXPECT_EQ(Host().PinLevel(179), PIN_LOW);
    EXPECT_EQ(Host().PinLevel(8), PIN_HIGH) << "CE high after power-up";
}

TEST_F(PowerUpTest, SchemeThatRefusesTheBadBlocksEndsPowerUp) {
    Start();
    UseRecordingScheme();
    Knobs().refuse_bad_blocks = true;
    ASSERT_NO_FATAL_FAILURE(InitOk());
    auto error = HostErrorOf([&] { Alg().PowerUp(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "unexpected number or position of bad blocks see eventlog");
}

TEST_F(PowerUpTest, SchemeBlocksToMarkBadAreAddedAndReported) {
    Start();
    UseRecordingScheme();
    Knobs().mark_bad_result = 0;
    Knobs().mark_bad[1] = {33, 5000};  // a block beyond the device is left out
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_EQ(Primary()[33], 0x2);
    EXPECT_TRUE(Contains(Knobs().calls, "ReportBadBlock(0x2,33)"));
    ASSERT_NE(Alg().m_SavedBadBlockInfo_p, nullptr);
    EXPECT_EQ(Alg().m_SavedBadBlockInfo_p[33], 0) << "the copy from before the additions";
    auto error = HostErrorOf([&] { Alg().PowerUp(); });
    ASSERT_TRUE(error) << "a second power-up without power-down";
    EXPECT_EQ(error->message, "Memory Leak Detected");
}

TEST_F(PowerUpTest, WrongIdInTheSafetyLoopFailsThatSocketOnce) {
    Faults(3).id = std::vector<uint16_t>{0x00EC, 0x00DA};
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_EQ(Failures(), (std::vector<std::string>{"IDCHECK 0x2 0x0 0xB1"}));
    EXPECT_TRUE(Contains(Host().EventLog(), "StdNand::IDCheckLoop(): failed on socket(s): 3, "));
    EXPECT_TRUE(Host().SocketFailed(3));
    EXPECT_FALSE(Host().SocketFailed(1));
}

TEST_F(PowerUpTest, ClosedSafetyCheckSkipsTheIdLoopButReadsTheMarks) {
    Faults(2).bad_blocks = {9};
    Faults(2).id = std::vector<uint16_t>{0x00AA, 0x00B1};
    Start();
    Host().SetSetting("forcely close safety ID check", 1);
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_FALSE(AnyContains(Host().EventLog(), "IDCheckLoop"));
    EXPECT_TRUE(Failures().empty());
    EXPECT_EQ(Primary()[9], 0x4);
}

TEST_F(PowerUpTest, IdCheckFailsTheSocketWithTheWrongMakerAndGoesOn) {
    Faults(2).id = std::vector<uint16_t>{0x00AA, 0x00B1};
    Start();
    Host().SetSetting("forcely close safety ID check", 1);
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    bool ok = false;
    auto error = HostErrorOf([&] { ok = Alg().IDCheck(); });
    ASSERT_FALSE(error) << error->what();
    EXPECT_TRUE(ok);
    EXPECT_EQ(Failures(), (std::vector<std::string>{"IDCHECK 0x4 0x0 0xEC"}));
    EXPECT_TRUE(Host().SocketFailed(2));
    for (int s : {1, 3, 4}) EXPECT_FALSE(Host().SocketFailed(s)) << "socket " << s;
}

TEST_F(PowerUpTest, IdCheckEndsWhenNoSocketIsLeft) {
    for (int s = 1; s <= 4; ++s) Faults(s).id = std::vector<uint16_t>{0x00EC, 0x00B2};
    Start();
    Host().SetSetting("forcely close safety ID check", 1);
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_FALSE(Alg().IDCheck());
    EXPECT_EQ(Failures(), (std::vector<std::string>{"IDCHECK 0xF 0x0 0xB1"}));
}

TEST_F(PowerUpTest, ExtraIdMismatchIsReportedWithItsAddress) {
    for (int s = 1; s <= 4; ++s) Faults(s).id = std::vector<uint16_t>{0x00EC, 0x00B1, 0x0015, 0x0040};
    Faults(4).id = std::vector<uint16_t>{0x00EC, 0x00B1, 0x0015, 0x0041};
    Start();
    Host().SetSetting("extra ID: check extra IDs", 2);
    Host().SetSetting("extra ID: 1th ID value", 0x15);
    Host().SetSetting("extra ID: 2th ID value", 0x40);
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_TRUE(Alg().IDCheck());
    EXPECT_EQ(Failures(), (std::vector<std::string>{"IDCHECK 0x1 0xED01 0x40"}));
}

TEST_F(PowerUpTest, StuckBusyDeviceIsFailedAndTheOthersAreScanned) {
    Faults(3).stuck_busy = true;
    Faults(1).bad_blocks = {40};
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    ASSERT_FALSE(Failures().empty());
    EXPECT_EQ(Failures().front(), "READ 0x2 0x0 0x0");
    EXPECT_EQ(Failures().size(), 1u);
    EXPECT_EQ(Primary()[40], 0x8);
}

TEST_F(PowerUpTest, PowerDownReportsMarksThatChangedSincePowerUp) {
    Faults(4).bad_blocks = {9};
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    MarkBad(3, 9);
    ASSERT_EQ(Alg().PowerDown(), ALG_OK);
    EXPECT_TRUE(Contains(Host().EventLog(), "Inconsistent Bad Block Info: Block 9 was 0x1, now it's 0x3\n"));
    EXPECT_EQ(Failures(), (std::vector<std::string>{"READ 0x2 0x0 0x0"}));
    EXPECT_EQ(Primary()[9], 0) << "arrays cleared";
    const auto& supplies = Host().SupplyCalls();
    ASSERT_EQ(supplies.size(), 6u);
    EXPECT_EQ(supplies[3].supply, 'A');
    EXPECT_EQ(supplies[3].level, 0);
    EXPECT_EQ(supplies[5].supply, 'C');
    EXPECT_EQ(supplies[5].last, 1);
    EXPECT_EQ(Host().PinLevel(12), PIN_LOW);
}

TEST_F(PowerUpTest, PowerDownAfterAStopRequestSkipsTheRescan) {
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    MarkBad(3, 9);
    Host().RequestStopAtCall(Host().SysEvtChecks() + 1);
    ASSERT_EQ(Alg().PowerDown(), ALG_OK);
    EXPECT_FALSE(AnyContains(Host().EventLog(), "Inconsistent Bad Block Info"));
    EXPECT_TRUE(Failures().empty());
    EXPECT_EQ(Host().SupplyCalls().size(), 6u) << "still switched off";
}

TEST_F(PowerUpTest, AddressCyclesMaskInterruptsWhenTheCommandFlagsAskForIt) {
    Start();
    SAM_K521Hxxx_BGA::_parms.cmd_flags |= 0x100;
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    const uint64_t masked = Prog().Cpu().MaskCalls();
    EXPECT_GE(masked, 2048u * 4) << "four address cycles per mark read";
    EXPECT_EQ(Prog().Cpu().RestoreCalls(), masked);
    EXPECT_TRUE(Prog().Cpu().InterruptsEnabled());
}

TEST_F(PowerUpTest, AddressCyclesLeaveInterruptsAloneByDefault) {
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_EQ(Prog().Cpu().MaskCalls(), 0u);
}

}  // namespace
}  // namespace stdnand_test
