// The bit-error limits of verify beyond the per-page one: the scheme's budget
// per block and socket, the per-sector limit of the FPGA with bit-error
// records, and the verify that the sequencer runs while programming.
#include "stdnand/RoadFixture.h"
#include "support/ProbeScheme.h"

namespace stdnand_test {
namespace {

class VerifyLimitsTest : public RoadTest {
protected:
    VerifyLimitsTest() {
        UseFpga(FPGA_ACCELERATED);
        test::ResetProbeScheme();
    }
    void SetUp() override {
        RoadTest::SetUp();
        Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    }
    // Two flipped bits on each of pages 0, 1 and 2 of block 1 on socket 3.
    void TwoFlipsOnThreePages() {
        for (uint32_t page = 0; page < 3; ++page)
            for (uint32_t k = 0; k < 2; ++k) Faults(3).bitflips.push_back({1, page, 20 + k, 5});
        Restart();
    }
    void Programmed(uint32_t blocks) {
        StartJob(MakeImage(blocks));
        ASSERT_EQ(Alg().Erase(), ALG_OK);
        ASSERT_EQ(Windows(Op::Program), ALG_OK);
    }
};

TEST_F(VerifyLimitsTest, TheBlockBudgetFailsThePageThatExhaustsIt) {
    TwoFlipsOnThreePages();
    Host().SetSetting("Error bits allowed in one page", 2);
    test::ProbeScheme().block_budget = 5;
    Programmed(3);
    EXPECT_EQ(Windows(Op::Verify), ALG_OK);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].address, 1u << 12 | 2u);
    EXPECT_EQ(EventLines("Verify blk 1 page 2 - fail Skt3 (2 bit-errors, only 1 bit-errors left allowed in this block)")
                  .size(),
              1u);
    EXPECT_TRUE(EventLines("page 1 - fail").empty());
}

TEST_F(VerifyLimitsTest, ABudgetLargeEnoughPassesEveryPage) {
    TwoFlipsOnThreePages();
    Host().SetSetting("Error bits allowed in one page", 2);
    test::ProbeScheme().block_budget = 6;
    Programmed(3);
    EXPECT_EQ(Windows(Op::Verify), ALG_OK);
    EXPECT_TRUE(Host().SocketFailures().empty());
}

TEST_F(VerifyLimitsTest, ABlockBudgetNeedsTheSequencer) {
    UseFpga(FPGA_STANDARD);
    Restart();
    test::ProbeScheme().block_budget = 5;
    Programmed(2);
    auto error = HostErrorOf([&] { Windows(Op::Verify); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "TotallyErrorBitsAllowedInBlock not supported on VPEI");
}

TEST_F(VerifyLimitsTest, TheSectorLimitFailsASectorOverItOnAnFpgaWithBitErrorRecords) {
    UseFpga(FPGA_ERR_RECORDS);
    // Three flipped bits in sector 1 (bytes 512-1023) of page 4 on socket 2.
    for (uint32_t k = 0; k < 3; ++k) Faults(2).bitflips.push_back({0, 4, 300 + k, 1});
    Restart();
    Host().SetSetting("Error bits allowed in one page", 4);
    Host().SetSetting("Error bits allowed per sector", 2);
    Programmed(1);
    EXPECT_EQ(Windows(Op::Verify), ALG_OK);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << DutOf(2));
    EXPECT_EQ(EventLines("Verify blk 0 page 4 sector 1 - fail Skt2 (3 bit-errors)").size(), 1u);
}

TEST_F(VerifyLimitsTest, VerifyAfterProgrammingSkipsTheSeparateVerify) {
    Host().SetSetting("Verify After Programming", 1);
    Programmed(2);
    const uint64_t reads = Prog().Device(0).PageReads();
    EXPECT_EQ(Windows(Op::Verify), ALG_OK);
    EXPECT_EQ(Prog().Device(0).PageReads(), reads);
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "Verify After Programming - Skip separate Verify"));
}

TEST_F(VerifyLimitsTest, VerifyAfterProgrammingFindsAFlippedBitWhileProgramming) {
    Faults(1).bitflips = {{1, 9, 3, 0}};
    Restart();
    Host().SetSetting("Verify After Programming", 1);
    Programmed(2);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask & 0xF, 1u << DutOf(1));
    EXPECT_EQ(Host().SocketFailures()[0].address, 1u << 12 | 9u);
}

}  // namespace
}  // namespace stdnand_test
