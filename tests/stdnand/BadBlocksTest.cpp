// Initial bad-block detection: the default mark word, the mark pages chosen by
// the device record, the scheme-chosen styles with their fallbacks, zero fill
// of initial bad blocks and the bad-block query.
#include "stdnand/StdNandFixture.h"

namespace stdnand_test {
namespace {

using sim::Cmd;
using sim::Adr;

// Plants bad-block marks in simulated NAND devices, powers the algorithm up, and checks which
// blocks it then holds as bad. Starting is deferred, so a test can set the device faults first,
// call Start, and then adjust the layout flags, host settings or scheme knobs before init and
// power-up. Results are read from one byte per block with one bit per DUT, where DUT = 4 - socket;
// a mark on socket 1 is therefore 0x8 and one on socket 4 is 0x1. The tests go from the default
// scan through the layout flags and scheme styles to zero fill and the block query.
class BadBlocksTest : public StdNandTest {
protected:
    BadBlocksTest() { DeferStart(); }
    uint8_t Primary(uint32_t block) { return Alg().m_PrimaryBadBlockInfo_p[block]; }
    void UseRecordingScheme() { Host().SetSetting("Bad block handling type", RecordingScheme::ID); }
    // Only the first address cycles of each 0x00 read of the log: the column and row of every mark read.
    static std::vector<std::vector<uint16_t>> MarkReads(const std::vector<sim::NandCycle>& log) {
        std::vector<std::vector<uint16_t>> reads;
        // A read is six cycles: 0x00, two column bytes, two row bytes and 0x30, low byte first.
        // The bound i + 5 keeps the check for 0x30 inside the log, so a read cut off at the end is
        // not counted.
        for (size_t i = 0; i + 5 < log.size(); ++i) {
            if (log[i] != Cmd(0x00) || log[i + 5] != Cmd(0x30)) continue;
            reads.push_back({log[i + 1].value, log[i + 2].value, log[i + 3].value, log[i + 4].value});
        }
        return reads;
    }
};

TEST_F(BadBlocksTest, DefaultScanReadsTheSpareWordOfPagesZeroAndOneOfEveryBlock) {
    Faults(2).bad_blocks = {3};
    Faults(2).bad_mark_pages = {1};  // only page 1 carries the mark
    Start();
    ASSERT_NO_FATAL_FAILURE(InitOk());
    // Logging is switched on between init and power-up, so the log holds only the cycles of
    // power-up.
    Device(1).SetLogMode(sim::NandDevice::LogMode::CommandsAndAddresses);
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    std::vector<std::vector<uint16_t>> reads = MarkReads(Device(1).CycleLog());
    // 1024 blocks with two pages each.
    ASSERT_EQ(reads.size(), 2048u);
    EXPECT_EQ(reads[0], (std::vector<uint16_t>{0x00, 0x04, 0x00, 0x00})) << "column 1024, row 0";
    EXPECT_EQ(reads[1], (std::vector<uint16_t>{0x00, 0x04, 0x01, 0x00})) << "page 1";
    // The row is 1023 * 64 + 1 = 65473 = 0xFFC1, sent as 0xC1 and then 0xFF.
    EXPECT_EQ(reads[2047], (std::vector<uint16_t>{0x00, 0x04, 0xC1, 0xFF})) << "block 1023, page 1";
    // Socket 2 is DUT 2, hence bit 2. With the mark on page 1 alone, a scan that stopped after
    // page 0 would miss it.
    EXPECT_EQ(Primary(3), 0x4);
    EXPECT_TRUE(DeviceAnomalies().empty()) << ::testing::PrintToString(DeviceAnomalies());
}

TEST_F(BadBlocksTest, MarkPagesChosenByTheLayoutFlags) {
    Start();
    ASSERT_NO_FATAL_FAILURE(InitOk());
    struct Case {
        uint32_t bits;
        std::vector<int> pages;
    };
    // Bit 0x40 selects page 0, 0x20 page 62 and 0x10 page 63, and set bits add up in ascending
    // page order. With none of them set, pages 0 and 1 are used.
    const Case cases[] = {
        {0x00, {0, 1}}, {0x50, {0, 63}}, {0x40, {0}}, {0x10, {63}}, {0x20, {62}}, {0x60, {0, 62}}, {0x70, {0, 62, 63}},
    };
    for (const Case& c : cases) {
        SAM_K521Hxxx_BGA::_parms.layout_flags = c.bits;
        // Without this reset, the later cases would go on using the page count of the first.
        StdNand::ResetForNewLoad();  // the page count is kept once computed
        std::vector<int> pages;
        for (int j = 0; j < Alg().GetBBMarkPages(7); ++j) pages.push_back(Alg().GetRealBBMarkPage(7, j));
        EXPECT_EQ(pages, c.pages) << "layout bits 0x" << std::hex << c.bits;
    }
}

TEST_F(BadBlocksTest, MarksOnTheFirstAndLastPage) {
    Faults(3).bad_blocks = {12};
    Faults(3).bad_mark_pages = {63};
    Start();
    // Flags 0x50 select pages 0 and 63, so the mark on page 63 is found. The change has to follow
    // Start, which loads the records.
    SAM_K521Hxxx_BGA::_parms.layout_flags = 0x50;  // the records as loaded, then changed
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_EQ(Primary(12), 0x2);
}

// With layout bit 7 clear, a mark of 0x1234 makes the block bad. With the bit set the same value
// passes as good, while 0x0000 is still bad.
struct MarkValueCase {
    uint32_t layout;
    uint16_t mark;
    uint8_t expected;
};

void PrintTo(const MarkValueCase& c, std::ostream* os) {
    *os << "layout 0x" << std::hex << c.layout << " mark 0x" << c.mark;
}

// BadBlocksTest already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class MarkValueTest : public BadBlocksTest, public ::testing::WithParamInterface<MarkValueCase> {};

TEST_P(MarkValueTest, JudgedByLayoutBit7) {
    const MarkValueCase& c = GetParam();
    Faults(4).bad_blocks = {20};
    Faults(4).bad_mark_value = c.mark;
    Start();
    SAM_K521Hxxx_BGA::_parms.layout_flags = c.layout;
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_EQ(Primary(20), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkValueTest,
                         ::testing::Values(MarkValueCase{0x00, 0x1234, 0x1}, MarkValueCase{0x80, 0x1234, 0x0},
                                           MarkValueCase{0x80, 0x0000, 0x1}));

struct StyleCase {
    const char* name;
    // With 1 a failed style fails the sockets and power-up; with 2 the default marks are read
    // instead.
    uint32_t detection;
    bool fails_power_up;
    const char* log_line;
};

class DetectionStyleTest : public BadBlocksTest, public ::testing::WithParamInterface<StyleCase> {};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

TEST_P(DetectionStyleTest, FailedSchemeStyle) {
    const StyleCase& c = GetParam();
    Faults(1).bad_blocks = {6};
    Start();
    // The scheme, its setting and the knobs are all in place before init and power-up, where they
    // take effect.
    UseRecordingScheme();
    Host().SetSetting("bad block detection", c.detection);
    Knobs().style = BBMARK_PAGECHECK;
    Knobs().analyze_answer = 0x0F00;  // the style failed on every socket, first page
    ASSERT_NO_FATAL_FAILURE(InitOk());
    // Catches the host error if one is raised, so both outcomes can be checked below.
    auto error = HostErrorOf([&] { Alg().PowerUp(); });
    EXPECT_TRUE(Contains(Host().EventLog(), c.log_line));
    if (c.fails_power_up) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, "Unknown error calling BadBlockMemUpdate");
        // One report covers all four DUTs, mask 0xF.
        EXPECT_EQ(Failures(), (std::vector<std::string>{"BBSCAN 0xF 0x0 0x0"}));
    } else {
        ASSERT_FALSE(error) << error->what();
        EXPECT_EQ(Primary(6), 0x8) << "the default marks were read";
        EXPECT_TRUE(Failures().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, DetectionStyleTest,
                         ::testing::Values(StyleCase{"FailsTheSockets", 1, true, "BB mark style As error met\n"},
                                           StyleCase{"FallsBackToTheDefaultMarks", 2, false,
                                                     "Use BBMARK_DEFAULT BB mark style As error met\n"}));

// The device's real mark is on block 6 and the scheme names block 44 on DUT 0. Finding 44 bad and
// 6 good shows that the scheme's bytes were used and the device marks were not read.
TEST_F(BadBlocksTest, SchemeThatFillsTheBadBlockBytesReplacesTheScan) {
    Faults(1).bad_blocks = {6};
    Start();
    UseRecordingScheme();
    Host().SetSetting("bad block detection", 1);
    Knobs().style = BBMARK_PAGECHECK;
    Knobs().analyze_answer = 0;
    Knobs().fills_bad_block_info = true;
    Knobs().info_bad_on_dut0 = {44};
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    EXPECT_EQ(Primary(44), 0x1);
    EXPECT_EQ(Primary(6), 0x0) << "no default scan";
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"));
}

TEST_F(BadBlocksTest, InitialBadBlocksFilledWithZerosOnTheirSocketOnly) {
    Faults(3).bad_blocks = {17};
    Start();
    Host().SetSetting("Fill00 to Initial BB", 1);
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    // Pages 0 and 1 are the ones the default scan reads for marks. Block 17 is bad on socket 3
    // only, so the same block must stay erased on the others.
    for (uint32_t page : {0u, 1u}) {
        std::vector<uint16_t> words = Device(3).PageWords(17, page);
        EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](uint16_t w) { return w == 0; })) << "page " << page;
        EXPECT_TRUE(Device(1).PageErased(17, page));
        EXPECT_TRUE(Device(2).PageErased(17, page));
        EXPECT_TRUE(Device(4).PageErased(17, page));
    }
    // Filling a bad block must not cost any socket its place in the job.
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(Host().SocketState(s), SOCKET_ACTIVE) << "socket " << s;
}

TEST_F(BadBlocksTest, QueryOfABlockBeyondTheDeviceIsAnInternalError) {
    Faults(2).bad_blocks = {1023};
    Start();
    ASSERT_NO_FATAL_FAILURE(PowerUpOk());
    // The first argument is the DUT: socket 2 is DUT 2, and DUT 1 (socket 3) has no mark on this
    // block.
    EXPECT_TRUE(Alg().IsBlockBad(2, 1023));
    EXPECT_FALSE(Alg().IsBlockBad(1, 1023));
    // Valid blocks are 0 to 1023, so 1024 is the first number the assertion rejects; it reaches
    // the caller as a host error, not as an answer of good or bad.
    auto error = HostErrorOf([&] { Alg().IsBlockBad(0, 1024); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, "assert failed: nBlockNum<m_DevBlocks");
}

}  // namespace
}  // namespace stdnand_test
