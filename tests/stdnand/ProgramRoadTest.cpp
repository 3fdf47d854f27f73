// Erase, blank check, program, verify and read of whole images with the plain
// skip scheme, on the processor-driven and the sequencer paths.
#include "stdnand/RoadFixture.h"

namespace stdnand_test {
namespace {

class ProgramRoadTest : public RoadTest, public ::testing::WithParamInterface<uint16_t> {
protected:
    ProgramRoadTest() {
        UseFpga(GetParam());
        Faults(1).bad_blocks = {3, 7};
        Faults(2).bad_blocks = {1};
        Faults(3).bad_blocks = {2, 4, 9};
        Faults(4).bad_blocks = {12};
    }
};

TEST_P(ProgramRoadTest, EachSocketHoldsTheImageAroundItsBadBlocks) {
    StartJob(MakeImage(10));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Alg().BlankCheck(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program, 4), ALG_OK);
    ASSERT_EQ(Windows(Op::Verify, 4), ALG_OK);
    ExpectSkipLayoutOnEverySocket();
    EXPECT_TRUE(Host().SocketFailures().empty());
    ASSERT_EQ(Windows(Op::Read, 3), ALG_OK);
    EXPECT_TRUE(ReadBack() == JobImage());
}

INSTANTIATE_TEST_SUITE_P(Paths, ProgramRoadTest, ::testing::Values(FPGA_STANDARD, FPGA_ACCELERATED),
                         [](const auto& info) { return info.param == FPGA_STANDARD ? "Processor" : "Sequencer"; });

}  // namespace
}  // namespace stdnand_test
