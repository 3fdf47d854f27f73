// The one-time steps of the first program after power-up: new bad-block
// marks, zero-filled bad blocks, large-page marks and pre-programmed blocks.
#include "stdnand/RoadFixture.h"
#include "support/ProbeScheme.h"

namespace stdnand_test {
namespace {

class FirstProgramTest : public RoadTest {
protected:
    FirstProgramTest() {
        UseFpga(FPGA_ACCELERATED);
        test::ResetProbeScheme();
    }
    void SetUp() override {
        RoadTest::SetUp();
        Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    }
    uint64_t Programs(int dut) { return Prog().Device(dut).Programs(); }
    void EnableInProgramList(uint32_t block) {
        Host().BlockEnableSet(BLOCK_PROGRAM, block, 1);
        Host().BlockEnableCommit();
    }
};

TEST_F(FirstProgramTest, FillBadBlockWithZeroProgramsZerosOnlyWhereTheBlockIsBad) {
    Faults(3).bad_blocks = {17};  // DUT 1
    Restart();
    Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    Host().SetSetting("Fill bad block with zero", 1);
    StartJob(MakeImage(4));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    const std::vector<uint8_t> zeros(PAGE_BYTES, 0x00);
    for (uint32_t page : {0u, 1u}) EXPECT_EQ(FlashPage(DutOf(3), 17, page), zeros) << "page " << page;
    EXPECT_TRUE(Prog().Device(DutOf(3)).PageErased(17, 2));
    for (int socket : {1, 2, 4})
        for (uint32_t page = 0; page < PAGES; ++page) EXPECT_TRUE(Prog().Device(DutOf(socket)).PageErased(17, page));
    // Only the first program after power-up fills.
    const uint64_t programs = Programs(DutOf(3));
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    EXPECT_EQ(Programs(DutOf(3)), programs + 4 * PAGES);
}

TEST_F(FirstProgramTest, ASchemeCanAskForTheZeroFill) {
    Faults(2).bad_blocks = {9};
    Restart();
    Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    test::ProbeScheme().fill_zeros = true;
    StartJob(MakeImage(2));
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    EXPECT_EQ(FlashPage(DutOf(2), 9, 1), std::vector<uint8_t>(PAGE_BYTES, 0x00));
}

TEST_F(FirstProgramTest, LargePageMarksNeedALargePageDevice) {
    Faults(1).bad_blocks = {6};
    Restart();
    Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    StartJob(MakeImage(2));
    Host().SetSetting("Bad block handling type", 88);
    auto error = HostErrorOf([&] { Windows(Op::Program); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "MarkBadBlock() can only run with large page device!");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(Programs(dut), 0u);
}

TEST_F(FirstProgramTest, NewBadBlocksGetTheSchemesMarkOnTheirSocketOnly) {
    test::ProbeScheme().mark_bad = {{0, {20}}};
    test::ProbeScheme().mark_pages = 2;
    StartJob(MakeImage(2));
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    const std::vector<uint8_t> zeros(PAGE_BYTES, 0x00);
    EXPECT_EQ(FlashPage(0, 20, 0), zeros);
    EXPECT_EQ(FlashPage(0, 20, 1), zeros);
    EXPECT_TRUE(Prog().Device(0).PageErased(20, 2));
    for (int dut = 1; dut < MAX_SOCKET_NUM; ++dut) EXPECT_TRUE(Prog().Device(dut).PageErased(20, 0));
    for (int socket = 1; socket <= MAX_SOCKET_NUM; ++socket) EXPECT_EQ(Host().SocketState(socket), SOCKET_ACTIVE);
}

TEST_F(FirstProgramTest, APreProgrammedBlockBeyondTheImageIsWrittenWithErasedDataAndStaysListed) {
    test::ProbeScheme().preprog = {{30, {30, 30, 30, 30}}};
    StartJob(MakeImage(4));
    EnableInProgramList(30);
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        EXPECT_EQ(Programs(dut), 5u * PAGES) << "DUT " << dut;
        EXPECT_TRUE(Prog().Device(dut).PageErased(30, 0));
    }
    EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 30));
    EXPECT_EQ(EventLines("PreProgVeriBlocks() LogicBlock 30, ImageSize 0x84000").size(), 1u);
}

TEST_F(FirstProgramTest, APreProgrammedBlockOfTheImageLeavesTheProgramListUntilTheNextPowerUp) {
    test::ProbeScheme().preprog = {{2, {2, 2, 2, 2}}};
    StartJob(MakeImage(4));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 2));
    // Programmed once, by the pre-program step.
    EXPECT_EQ(Programs(0), 4u * PAGES);
    ExpectSkipLayoutOnEverySocket();
    Alg().PowerDown();
    Alg().PowerUp();
    EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 2));
}

TEST_F(FirstProgramTest, APreProgrammedBlockThatTheHostDisablesIsLeftAlone) {
    test::ProbeScheme().preprog = {{2, {2, 2, 2, 2}}};
    StartJob(MakeImage(4));
    Host().BlockEnableSet(BLOCK_PROGRAM, 2, 0);
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    EXPECT_EQ(Programs(0), 3u * PAGES);
    EXPECT_TRUE(Prog().Device(0).PageErased(2, 0));
}

TEST_F(FirstProgramTest, AHostAllocationThatFailsEndsWith553) {
    Faults(4).bad_blocks = {3};
    Restart();
    Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    Host().SetSetting("Fill bad block with zero", 1);
    StartJob(MakeImage(2));
    Host().FailMallocAfter(0);
    auto error = HostErrorOf([&] { Windows(Op::Program); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "No Enough Memory!");
    Host().FailMallocAfter(-1);
}

TEST_F(FirstProgramTest, TheSequencerBlankCheckEndsWith553WithoutItsHostBuffer) {
    StartJob(MakeImage(2));
    Host().FailMallocAfter(0);
    auto error = HostErrorOf([&] { Alg().BlankCheck(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "No Enough Memory!");
    Host().FailMallocAfter(-1);
}

}  // namespace
}  // namespace stdnand_test

namespace stdnand_test {
namespace {

class BadBlockMarksTest : public RoadTest {
protected:
    BadBlockMarksTest() { UseFpga(FPGA_ACCELERATED); }
};

TEST_F(BadBlockMarksTest, SetBadBlockMarksWritesMarkPagesWhereTheBlockIsBad) {
    Faults(2).bad_blocks = {5};
    Restart();
    StartJob(MakeImage(2));
    Alg().SetBadBlockMarks();
    const std::vector<uint8_t> page = FlashPage(DutOf(2), 5, 1);
    EXPECT_EQ(page[0], 0x01);
    EXPECT_EQ(page[MAIN_BYTES], 0x00);  // the factory mark stays
    for (int socket : {1, 3, 4}) EXPECT_TRUE(Prog().Device(DutOf(socket)).PageErased(5, 1));
}

TEST_F(BadBlockMarksTest, SetBadBlockMarksMarksAtMostTenBlocks) {
    for (uint32_t b = 1; b <= 11; ++b) Faults(1).bad_blocks.push_back(b);
    Restart();
    StartJob(MakeImage(1));
    auto error = HostErrorOf([&] { Alg().SetBadBlockMarks(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, "assert failed: num_bad_blocks <= sizeof(badblocks)/sizeof(badblocks[0])");
}

}  // namespace
}  // namespace stdnand_test
