// Erase: the full pass over every block with sockets switched off for their
// known bad blocks, the pass through the scheme's blocks, per-socket erase
// failures with the others going on, and a stop request.
#include "stdnand/StdNandFixture.h"

namespace stdnand_test {
namespace {

class EraseTest : public StdNandTest {
protected:
    EraseTest() { DeferStart(); }
    // Writes a programmed page 0 (all words 0x1234) into a block of a socket's device.
    void Fill(int socket, uint32_t block) { Device(socket).SetPageWords(block, 0, std::vector<uint16_t>(1056, 0x1234)); }
    void FillAll(uint32_t block) {
        for (int s = 1; s <= 4; ++s) Fill(s, block);
    }
    bool Erased(int socket, uint32_t block) { return Device(socket).PageErased(block, 0); }
    int EraseResult() {
        int result = -1;
        auto error = HostErrorOf([&] { result = Alg().Erase(); });
        EXPECT_FALSE(error) << error->what();
        return result;
    }
};

TEST_F(EraseTest, FullEraseOfEveryBlockOfEverySocket) {
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    FillAll(0);
    FillAll(1023);
    EXPECT_EQ(EraseResult(), ALG_OK);
    for (int s = 1; s <= 4; ++s) {
        EXPECT_TRUE(Erased(s, 0)) << "socket " << s;
        EXPECT_TRUE(Erased(s, 1023)) << "socket " << s;
        EXPECT_EQ(Device(s).Erases(), 1024u);
    }
    EXPECT_TRUE(Failures().empty());
    EXPECT_TRUE(DeviceAnomalies().empty()) << ::testing::PrintToString(DeviceAnomalies());
}

TEST_F(EraseTest, EraseFailureOnOneSocketIsReportedAndTheOthersGoOn) {
    Faults(3).fail_erase = {12};
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    FillAll(12);
    FillAll(13);
    EXPECT_EQ(EraseResult(), ALG_OK);
    ASSERT_FALSE(Failures().empty());
    EXPECT_EQ(Failures().front().substr(0, 15), "ERASE 0x2 0xC00") << "socket 3 = DUT 1, block 12 << 12";
    EXPECT_EQ(Failures().size(), 1u);
    EXPECT_FALSE(Erased(3, 12)) << "the failed block keeps its data";
    for (int s : {1, 2, 4}) EXPECT_TRUE(Erased(s, 12)) << "socket " << s;
    EXPECT_TRUE(Erased(1, 13));
    EXPECT_TRUE(Host().SocketFailed(3));
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "StdNand::EraseBlock(): Erase fail on logblock = #12"));
}

TEST_F(EraseTest, EraseFailureOnEverySocketEndsThePass) {
    for (int s = 1; s <= 4; ++s) Faults(s).fail_erase = {5};
    Start();
    Host().SetSetting("Bad block handling type", 0);
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    FillAll(6);
    EXPECT_EQ(EraseResult(), ALG_ERASE_FAIL);
    EXPECT_EQ(Failures().size(), 1u);
    EXPECT_FALSE(Erased(1, 6)) << "the pass ended at block 5";
}

TEST_F(EraseTest, BadBlocksAreLeftAloneUnlessThereIsNoBadBlockHandling) {
    struct Case {
        uint32_t scheme;
        bool bad_block_erased;
    };
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(::testing::Message() << "scheme " << c.scheme);
        config.nand = sim::fpga::NandFpgaConfig();
        Faults(2).bad_blocks = {7};
        Start();
        Host().SetSetting("Bad block handling type", c.scheme);
        ASSERT_NO_FATAL_FAILURE(PowerUpOk());
        EXPECT_EQ(EraseResult(), ALG_OK);
        EXPECT_EQ(Device(2).PageWords(7, 0)[1024], c.bad_block_erased ? 0xFFFF : 0x0000);
        EXPECT_TRUE(Erased(1, 7));
        for (int s = 1; s <= 4; ++s) EXPECT_EQ(Host().SocketState(s), SOCKET_ACTIVE) << "socket " << s;
        test::LinkedTest::TearDown();
        Knobs() = RecordingKnobs();
    }
    SkipTearDown();
}

TEST_F(EraseTest, FailureOnABlockWithASocketSwitchedOffDoesNotEndThePass) {
    // Block 9 is bad on sockets 1 to 3; socket 4 fails its erase: no socket is
    // left for the block, yet the pass goes on.
    for (int s = 1; s <= 3; ++s) Faults(s).bad_blocks = {9};
    Faults(4).fail_erase = {9};
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    Host().SetSocketFailAnswer(0);
    FillAll(10);
    EXPECT_EQ(EraseResult(), ALG_OK);
    EXPECT_EQ(Failures().size(), 1u);
    EXPECT_TRUE(Erased(1, 10));
}

TEST_F(EraseTest, HostEraseListSkipsBlocksBelowTheSchemeCountOnly) {
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    FillAll(3);
    FillAll(1010);
    Host().BlockEnableSet(BLOCK_ERASE, 3, 0);
    Host().BlockEnableSet(BLOCK_ERASE, 1010, 0);  // at or above the skip scheme's 1004 blocks
    EXPECT_EQ(EraseResult(), ALG_OK);
    EXPECT_FALSE(Erased(1, 3));
    EXPECT_TRUE(Erased(1, 1010));
}

TEST_F(EraseTest, SchemeDrivenEraseErasesTheTranslatedBlocks) {
    Faults(4).bad_blocks = {2};
    Start();
    Host().SetSetting("Bad block handling type", RecordingScheme::ID);
    Knobs().erase_through_scheme = true;
    Knobs().prog_blocks = 10;
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    for (uint32_t b = 0; b < 12; ++b) FillAll(b);
    EXPECT_EQ(EraseResult(), ALG_OK);
    for (uint32_t b = 0; b < 12; ++b) {
        EXPECT_EQ(Erased(1, b), b < 10) << "block " << b;
        EXPECT_EQ(Erased(4, b), b < 11 && b != 2) << "socket 4 skips its bad block 2; block " << b;
    }
    EXPECT_EQ(Device(1).Erases(), 10u);
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "StdNand::EraseUsingBBM()"));
}

TEST_F(EraseTest, StopRequestMidEraseAborts) {
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    FillAll(0);
    FillAll(5);
    Host().RequestStopAtCall(Host().SysEvtChecks() + 5);  // before the fifth block
    EXPECT_EQ(EraseResult(), ALG_ABORTED);
    EXPECT_TRUE(Erased(1, 0)) << "blocks already erased stay erased";
    EXPECT_FALSE(Erased(1, 5));
    EXPECT_EQ(Device(1).Erases(), 4u);
}

}  // namespace
}  // namespace stdnand_test
