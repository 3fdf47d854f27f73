// Erase, blank check, program, verify and read of whole images with the plain
// skip scheme, on the processor-driven path (standard FPGA) and the sequencer
// path (accelerated FPGA): flash contents, results, socket failures, event log.
#include <cstring>

#include "stdnand/RoadFixture.h"
#include "support/ProbeScheme.h"

namespace stdnand_test {
namespace {

constexpr AlgorithmTypes::DEV_OP_E BLANKCHECK = AlgorithmTypes::BLANKCHECK;
constexpr AlgorithmTypes::DEV_OP_E PROGRAM = AlgorithmTypes::PROGRAM;
constexpr AlgorithmTypes::DEV_OP_E VERIFY = AlgorithmTypes::VERIFY;

// What the devices could not explain, without the reads the passes make only
// to settle the bus (their values are thrown away).
std::vector<std::string> BusAnomalies(sim::SimProgrammer& prog) {
    std::vector<std::string> left;
    for (const std::string& a : prog.Nand().DeviceAnomalies())
        if (a.find("data-out cycle with CE high") == std::string::npos &&
            a.find("data-out cycle with nothing to output") == std::string::npos)
            left.push_back(a);
    return left;
}

std::string PathName(const ::testing::TestParamInfo<uint16_t>& info) {
    return info.param == FPGA_STANDARD ? "Processor" : "Sequencer";
}

class ProgramRoadTest : public RoadTest, public ::testing::WithParamInterface<uint16_t> {
protected:
    ProgramRoadTest() {
        UseFpga(GetParam());
        Faults(1).bad_blocks = {3, 7};
        Faults(2).bad_blocks = {1};
        Faults(3).bad_blocks = {2, 4, 9};
        Faults(4).bad_blocks = {12};
        test::ResetProbeScheme();
    }
    std::vector<std::string> BusAnomalies() { return stdnand_test::BusAnomalies(Prog()); }
    bool Sequencer() const { return GetParam() != FPGA_STANDARD; }
    // Power-up, erase, program; all must pass.
    void Programmed(uint32_t blocks, uint32_t window_blocks = 4) {
        StartJob(MakeImage(blocks));
        ASSERT_EQ(Alg().Erase(), ALG_OK);
        ASSERT_EQ(Windows(Op::Program, window_blocks), ALG_OK);
    }
};

TEST_P(ProgramRoadTest, EachSocketHoldsTheImageAroundItsBadBlocksAndReadReturnsIt) {
    StartJob(MakeImage(10));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Alg().BlankCheck(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program, 4), ALG_OK);
    ASSERT_EQ(Windows(Op::Verify, 4), ALG_OK);
    ExpectSkipLayoutOnEverySocket();
    EXPECT_TRUE(Host().SocketFailures().empty());
    ASSERT_EQ(Windows(Op::Read, 3), ALG_OK);
    EXPECT_TRUE(ReadBack() == JobImage());
    EXPECT_EQ(BusAnomalies(), std::vector<std::string>{});
}

TEST_P(ProgramRoadTest, AProgramFailureFailsItsSocketAndTheOthersFinish) {
    // A failing page inside a block and a block's last page: the host sees the page that failed.
    for (uint32_t page : {3u, 63u}) {
        SCOPED_TRACE("page " + std::to_string(page));
        Faults(2).fail_program = {{5, page}};  // physical block 5 = logical 4 on socket 2 (block 1 bad)
        Restart();
        Programmed(8);
        ASSERT_EQ(Host().SocketFailures().size(), 1u);
        const sim::SocketFailure& f = Host().SocketFailures()[0];
        EXPECT_EQ(f.op, PROGRAM);
        EXPECT_EQ(f.mask & 0xF, 1u << DutOf(2));
        EXPECT_EQ(f.address, 4u << 12 | page);
        AlgorithmTypes::DEV_OP_E op;
        uint64_t value;
        LM_Phapi::SocketFailStatusGet(DutOf(2), op, value);
        EXPECT_EQ(op, PROGRAM);
        EXPECT_EQ(value, 4u << 12 | page);
        EXPECT_TRUE(Host().SocketFailed(2));
        ASSERT_EQ(Windows(Op::Verify), ALG_OK);
        for (int socket : {1, 3, 4}) ExpectSkipLayout(DutOf(socket));
    }
}

TEST_P(ProgramRoadTest, AVerifyFailureIsReportedAtTheFailingPage) {
    for (uint32_t page : {3u, 63u}) {
        SCOPED_TRACE("page " + std::to_string(page));
        Faults(3).bad_blocks = {};
        Faults(3).bitflips = {{2, page, 10, 3}};  // socket 3 holds logical block 2 on block 2
        Restart();
        Programmed(4);
        EXPECT_EQ(Windows(Op::Verify), ALG_OK);
        ASSERT_EQ(Host().SocketFailures().size(), 1u);
        EXPECT_EQ(Host().SocketFailures()[0].op, VERIFY);
        EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << DutOf(3));
        EXPECT_EQ(Host().SocketFailures()[0].address, 2u << 12 | page);
    }
}

struct BitErrorCase {
    const char* name;
    uint32_t flipped_bits;
    bool fails;
};

class BitErrorLimitTest : public ProgramRoadTest {};

TEST_P(BitErrorLimitTest, TwoFlippedBitsPassThreeFailWithALimitOfTwo) {
    for (const BitErrorCase& c : {BitErrorCase{"two", 2, false}, BitErrorCase{"three", 3, true}}) {
        SCOPED_TRACE(c.name);
        // Socket 3 (DUT 1) reads logical block 1 from physical block 1.
        std::vector<sim::NandBitFlip> flips;
        for (uint32_t k = 0; k < c.flipped_bits; ++k) flips.push_back({1, 2, 10 + 7 * k, 3});
        Faults(3).bitflips = flips;
        Faults(3).bad_blocks = {};
        Restart();
        Host().SetSetting("Error bits allowed in one page", 2);
        Programmed(3);
        EXPECT_EQ(Windows(Op::Verify), ALG_OK);
        EXPECT_EQ(Host().SocketFailed(3), c.fails);
        const std::string line = "Verify blk 1 page 2 - fail Skt3 (3 bit-errors)";
        EXPECT_EQ(EventLines(line).size(), c.fails ? 1u : 0u);
        if (c.fails) {
            ASSERT_EQ(Host().SocketFailures().size(), 1u);
            EXPECT_EQ(Host().SocketFailures()[0].op, VERIFY);
            EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << DutOf(3));
        }
    }
}

TEST_P(ProgramRoadTest, VerifyLevel50ComparesTheFirstHalfOfEachBlockOnTheSequencer) {
    Faults(4).bitflips = {{0, 40, 100, 0}};  // page 40 of block 0 on socket 4
    Restart();
    Host().SetSetting("Verify Level", 50);
    Programmed(2);
    EXPECT_EQ(Windows(Op::Verify), ALG_OK);
    // The processor-driven path compares every page.
    EXPECT_EQ(Host().SocketFailed(4), !Sequencer());
}

TEST_P(ProgramRoadTest, BlankCheckReportsANonBlankWordWithItsSocketAndAddress) {
    Faults(2).bad_blocks = {};
    Faults(2).bitflips = {{2, 5, 7, 0}};  // an erased word that reads 0xFFFE
    Restart();
    StartJob(MakeImage(4));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    EXPECT_EQ(Alg().BlankCheck(), ALG_OK);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    const sim::SocketFailure& f = Host().SocketFailures()[0];
    EXPECT_EQ(f.op, BLANKCHECK);
    EXPECT_EQ(f.mask, 1u << DutOf(2));
    // Word by word on the gang port the word index is added; the sequencer reports the page.
    EXPECT_EQ(f.address, (2u << 12 | 5u) + (Sequencer() ? 0u : 7u));
    EXPECT_EQ(f.data, 0xFFFF);
}

TEST_P(ProgramRoadTest, AnImageMarkThatIsNotErasedEndsWith553) {
    std::vector<uint8_t> image = MakeImage(4);
    image[3 * BLOCK_BYTES + MAIN_BYTES] = 0x12;  // mark word of block 3, page 0
    StartJob(image);
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    auto error = HostErrorOf([&] { Windows(Op::Program); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message,
              "m_DataWidth = 16, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n");
    EXPECT_EQ(EventLines("Datafile has invalid bad block mark: blk=3, page=0").size(), 1u);
}

// A scheme that gives a block no block of its own (all ones) has it read in place.
TEST_P(ProgramRoadTest, ReadOfABlockTheSchemeLeavesUnmappedReadsItInPlace) {
    Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    Programmed(3);
    test::ProbeScheme().unmapped = {1};
    ASSERT_EQ(Windows(Op::Read, 1), ALG_OK);
    for (uint32_t page = 0; page < PAGES; ++page) {
        EXPECT_TRUE(ReadBackPage(0, page) == ImagePage(0, page)) << "page " << page;
        EXPECT_TRUE(ReadBackPage(1, page) == ImagePage(1, page)) << "page " << page;
    }
}

TEST_P(ProgramRoadTest, APerDutPageWithoutDataForOneDutLeavesItUnprogrammed) {
    Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) Faults(s).bad_blocks = {};
    Restart();
    Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    test::ProbeScheme().per_dut_blocks = {{1, 1u << 2}};  // block 1: DUT 2 gets no data
    Programmed(3);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        for (uint32_t page = 0; page < PAGES; ++page) {
            if (dut == 2)
                ASSERT_TRUE(Prog().Device(dut).PageErased(1, page)) << "page " << page;
            else
                ASSERT_EQ(FlashPage(dut, 1, page), test::ProbePerDutPage(ImagePage(1, page), dut))
                    << "DUT " << dut << " page " << page;
        }
        EXPECT_EQ(Host().SocketState(MAX_SOCKET_NUM - dut), SOCKET_ACTIVE);
    }
    EXPECT_EQ(Windows(Op::Verify), ALG_OK);
    EXPECT_TRUE(Host().SocketFailures().empty());
}

TEST_P(ProgramRoadTest, FreePageRecordsDoNotCarryOverToTheNextImage) {
    Host().SetSetting("Skip Free Pages", 1);
    std::vector<uint8_t> first = MakeImage(2);
    std::memset(first.data() + BLOCK_BYTES + 5 * PAGE_BYTES, 0xFF, PAGE_BYTES);  // block 1 page 5 free
    StartJob(first);
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    EXPECT_TRUE(Prog().Device(0).PageErased(SkipPhysical(0, 1), 5));
    Alg().PowerDown();

    // The next image of this module's life has data on that page.
    SetJobImage(MakeImage(2, 7));
    Alg().PowerUp();
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    EXPECT_EQ(Windows(Op::Verify), ALG_OK);
    EXPECT_TRUE(Host().SocketFailures().empty());
    ExpectSkipLayoutOnEverySocket();
}

INSTANTIATE_TEST_SUITE_P(Paths, ProgramRoadTest, ::testing::Values(FPGA_STANDARD, FPGA_ACCELERATED), PathName);
INSTANTIATE_TEST_SUITE_P(Paths, BitErrorLimitTest, ::testing::Values(FPGA_STANDARD, FPGA_ACCELERATED), PathName);

}  // namespace
}  // namespace stdnand_test
