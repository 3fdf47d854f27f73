// Streamed program and verify on the QZ FPGA: the image comes through the
// streaming unit from the host's stream, the sequencer takes each page from
// the streaming page RAM.
#include "stdnand/RoadFixture.h"
#include "support/ProbeScheme.h"

namespace stdnand_test {
namespace {

constexpr AlgorithmTypes::DEV_OP_E VERIFY = AlgorithmTypes::VERIFY;
constexpr uint64_t PRELOADED = 0x2000;  // the unit holds this much ahead after the host positions its stream

class StreamTest : public RoadTest {
protected:
    StreamTest() {
        UseFpga(FPGA_QZ);
        Faults(1).bad_blocks = {2};
        Faults(3).bad_blocks = {5, 6};
        test::ResetProbeScheme();
    }
    void Programmed(uint32_t blocks, uint32_t window_blocks = 4) {
        StartJob(MakeImage(blocks));
        ASSERT_EQ(Alg().Erase(), ALG_OK);
        ASSERT_EQ(Windows(Op::Program, window_blocks, true), ALG_OK);
    }
    // Where the host's stream was left by the last end of a pass.
    uint64_t LastStreamEnd() {
        uint64_t end = 0;
        for (const sim::QZStreamCall& c : Host().QZStreamCalls())
            if (c.cmd == QZ_STREAM_END) end = c.position;
        return end;
    }
    size_t Calls(int cmd) {
        size_t n = 0;
        for (const sim::QZStreamCall& c : Host().QZStreamCalls()) n += c.cmd == cmd;
        return n;
    }
};

TEST_F(StreamTest, AStreamedJobGivesTheSameFlashAsTheSequencerPath) {
    Programmed(10);
    EXPECT_EQ(Windows(Op::Verify, 4, true), ALG_OK);
    ExpectSkipLayoutOnEverySocket();
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "StdNand::Program_QZ() blk 0 to 3"));
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "StdNand::Verify _QZ() blk 8 to 9"));
    EXPECT_GT(Prog().Nand().Streaming().Loads(), 0u);
    // The first window starts where the host opened its stream; every other one is sought.
    EXPECT_EQ(Calls(QZ_STREAM_SEEK), 5u);
    EXPECT_EQ(Calls(QZ_STREAM_END), 6u);
}

TEST_F(StreamTest, ASecondPassAtTheSamePositionStopsWhenNoSocketIsLeft) {
    for (uint32_t k = 0; k < 3; ++k) Faults(4).bitflips.push_back({0, 1, 40 + k, 2});
    Restart();
    Programmed(8);  // two windows: the last program pass was at block 4
    Host().SetSocketFailAnswer(0);

    // A new position: the whole window is streamed although the host has no socket left.
    EXPECT_EQ(Window(Op::Verify, 0, 4, true), ALG_VERIFY_FAIL);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].op, VERIFY);
    EXPECT_EQ(Host().SocketFailures()[0].address, 0u << 12 | 1u);
    EXPECT_EQ(LastStreamEnd(), 4 * BLOCK_BYTES - PRELOADED);

    // The same position again: the pass ends at the failing page.
    Host().SetJobSockets({{true, true, true, true}});
    EXPECT_EQ(Window(Op::Verify, 0, 4, true), ALG_VERIFY_FAIL);
    EXPECT_EQ(Host().SocketFailures().size(), 2u);
    EXPECT_LT(LastStreamEnd(), BLOCK_BYTES);
}

TEST_F(StreamTest, AStreamErrorFlagEndsWith553) {
    Programmed(1);
    Prog().Nand().Streaming().InjectErrors(0x800);
    auto error = HostErrorOf([&] { Windows(Op::Verify, 4, true); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
}

TEST_F(StreamTest, ASeekTheHostRefusesEndsWith689) {
    StartJob(MakeImage(8));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    Host().FailStreamSeek(true);
    // The first window starts where the stream was opened; the second needs a seek.
    auto error = HostErrorOf([&] { Windows(Op::Program, 4, true); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_QZ_STREAM);
}

TEST_F(StreamTest, ASchemeWithPerDutPagesIsRefusedWhenItIgnoresTheWindow) {
    Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    test::ProbeScheme().per_dut_blocks = {{0, 0}};
    StartJob(MakeImage(2));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    auto error = HostErrorOf([&] { Windows(Op::Program, 4, true); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "QZ not compatible with this BBM\n");
}

TEST_F(StreamTest, SkippingFreePagesKeepsTheStreamOff) {
    Host().SetSetting("Skip Free Pages", 1);
    Programmed(2);
    EXPECT_EQ(Windows(Op::Verify, 4, true), ALG_OK);
    EXPECT_EQ(Calls(QZ_STREAM_QUERY), 0u);
    ExpectSkipLayoutOnEverySocket();
}

}  // namespace
}  // namespace stdnand_test
