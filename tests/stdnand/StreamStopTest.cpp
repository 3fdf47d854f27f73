// A stop request and a stream that is not ready during a streamed program or
// verify pass on the QZ FPGA.
#include <string>

#include "stdnand/RoadFixture.h"

namespace stdnand_test {
namespace {

constexpr uint32_t IMAGE_BLOCKS = 6;
constexpr uint64_t PRELOADED = 0x2000;  // the unit holds this much ahead after the host positions its stream
// The pass asks for a stop once before its blocks, then before each block.
constexpr uint64_t CHECK_BEFORE_BLOCKS = 1;
constexpr uint64_t CheckBeforeWindowBlock(uint32_t k) { return 2 + k; }

class StreamStopTest : public RoadTest {
protected:
    StreamStopTest() {
        UseFpga(FPGA_QZ);
        Faults(1).bad_blocks = {2};
        Faults(3).bad_blocks = {5, 6};
    }
    // SysEvtChk answers 1 from the pass's `nth` question on.
    void StopAtPassCheck(uint64_t nth) { Host().RequestStopAtCall(Host().SysEvtChecks() + nth); }
    // Every socket holds the first `blocks` image blocks under the skip layout, erased flash after them.
    void ExpectImageBlocksOnly(uint32_t blocks) {
        const std::vector<uint8_t> full = JobImage();
        SetJobImage(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<size_t>(blocks) * BLOCK_BYTES));
        ExpectSkipLayoutOnEverySocket();
        SetJobImage(full);
    }
    uint64_t LastStreamEnd() {
        uint64_t end = 0;
        for (const sim::QZStreamCall& c : Host().QZStreamCalls())
            if (c.cmd == QZ_STREAM_END) end = c.position;
        return end;
    }
};

struct StopCase {
    uint64_t check;        // the pass's question that first answers "stop"
    uint32_t blocks_done;  // window blocks programmed before the stop
};

class StreamStopProgramTest : public StreamStopTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StreamStopProgramTest, AStopEndsTheProgramPassAfterTheBlocksBeforeIt) {
    StartJob(MakeImage(IMAGE_BLOCKS));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Window(Op::Program, 0, 2, true), ALG_OK);

    StopAtPassCheck(GetParam().check);
    EXPECT_EQ(Window(Op::Program, 2, 4, true), ALG_ABORTED);
    ExpectImageBlocksOnly(2 + GetParam().blocks_done);
    // A new position: the host's stream is still taken to the window's end.
    EXPECT_EQ(LastStreamEnd(), IMAGE_BLOCKS * BLOCK_BYTES - PRELOADED);
}

INSTANTIATE_TEST_SUITE_P(Stops, StreamStopProgramTest,
                         ::testing::Values(StopCase{CHECK_BEFORE_BLOCKS, 0}, StopCase{CheckBeforeWindowBlock(0), 0},
                                           StopCase{CheckBeforeWindowBlock(2), 2}),
                         [](const auto& info) { return "StopAtCheck" + std::to_string(info.param.check); });

struct VerifyStopCase {
    uint64_t check;
    bool flipped_block_verified;  // logical block 4 holds flipped bits on socket 4
};

class StreamStopVerifyTest : public StreamStopTest, public ::testing::WithParamInterface<VerifyStopCase> {};

TEST_P(StreamStopVerifyTest, AStopEndsTheVerifyPassAfterTheBlocksBeforeIt) {
    for (uint32_t k = 0; k < 3; ++k) Faults(4).bitflips.push_back({4, 1, 40 + k, 2});
    Restart();
    StartJob(MakeImage(IMAGE_BLOCKS));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Window(Op::Program, 0, IMAGE_BLOCKS, true), ALG_OK);

    StopAtPassCheck(GetParam().check);
    EXPECT_EQ(Window(Op::Verify, 0, IMAGE_BLOCKS, true), ALG_ABORTED);
    if (GetParam().flipped_block_verified) {
        ASSERT_EQ(Host().SocketFailures().size(), 1u);
        EXPECT_EQ(Host().SocketFailures()[0].address, 4u << 12 | 1u);
    } else {
        EXPECT_TRUE(Host().SocketFailures().empty());
    }
    ExpectImageBlocksOnly(IMAGE_BLOCKS);
}

INSTANTIATE_TEST_SUITE_P(Stops, StreamStopVerifyTest,
                         ::testing::Values(VerifyStopCase{CHECK_BEFORE_BLOCKS, false},
                                           VerifyStopCase{CheckBeforeWindowBlock(0), false},
                                           VerifyStopCase{CheckBeforeWindowBlock(4), false},
                                           VerifyStopCase{CheckBeforeWindowBlock(5), true}),
                         [](const auto& info) { return "StopAtCheck" + std::to_string(info.param.check); });

class StreamNotReadyTest : public StreamStopTest, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(StreamNotReadyTest, AStreamThatIsNotReadyEndsWith552BeforeAnyPage) {
    StartJob(MakeImage(IMAGE_BLOCKS));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    Host().SetStreamQueryState(GetParam());
    auto error = HostErrorOf([&] { Window(Op::Program, 0, IMAGE_BLOCKS, true); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "QZ stream not ready");
    ExpectImageBlocksOnly(0);
}

INSTANTIATE_TEST_SUITE_P(States, StreamNotReadyTest, ::testing::Values(0u, 2u),
                         [](const auto& info) { return "State" + std::to_string(info.param); });

}  // namespace
}  // namespace stdnand_test
