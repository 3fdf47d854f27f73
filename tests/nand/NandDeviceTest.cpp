/*
 * Drives a simulated NAND device with command, address and data cycles at explicit times and
 * checks its answers, its array, its cycle log and the protocol anomalies it records. The fixture
 * owns the clock: a cycle helper moves it on by 200 ns, and waiting means moving it to the time
 * the device reports as the end of its busy state. Program, Read and Erase are built from those
 * cycles and leave the device in status or data output, which several tests then carry on from.
 * Tests that need faults or another geometry replace the device through Make.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/nand/NandDevice.h"

namespace sim {
namespace {

constexpr uint64_t CYCLE_NS = 200;

// Drives one device the way a processor-driven bus would, one cycle every 200 ns.
class NandDeviceTest : public ::testing::Test {
public:
    // Calling this again replaces the device, and its array, anomalies and log go with it, while
    // the clock runs on. Power and chip enable come first because cycles without either are
    // recorded as anomalies.
    void Make(const NandSocketConfig& config = {}) {
        dev = std::make_unique<NandDevice>(config, timing);
        dev->PowerOn(now);
        dev->SetChipEnable(true);
    }
    void SetUp() override { Make(); }

    void C(uint8_t c) { dev->Command(c, Tick()); }
    void A(uint8_t a) { dev->Address(a, Tick()); }
    void In(uint16_t v) { dev->DataIn(v, Tick()); }
    uint16_t Out() { return dev->DataOut(Tick()); }
    uint64_t Tick() { return now += CYCLE_NS; }
    void Wait(uint64_t ns) { now += ns; }
    // Column and row cycles of the device, low bytes first.
    void PageAddress(uint32_t block, uint32_t page, uint32_t column = 0) {
        const NandGeometry& g = dev->Geometry();
        // The geometry sets the number of cycles. Column 1024 is 0x0400, so with two column cycles
        // it goes out as 00 and then 04.
        for (unsigned i = 0; i < g.column_cycles; ++i) A(static_cast<uint8_t>(column >> (8 * i)));
        uint32_t row = g.Row(block, page);
        for (unsigned i = 0; i < g.row_cycles; ++i) A(static_cast<uint8_t>(row >> (8 * i)));
    }
    void WaitReady() {
        // A fatal assertion only leaves this function, and the caller goes on with the clock
        // unmoved. Tests of a stuck device therefore use Wait.
        ASSERT_NE(dev->BusyUntil(), UINT64_MAX) << "device is stuck";
        // The clock only moves forward; a device that became ready earlier costs no time.
        if (now < dev->BusyUntil()) now = dev->BusyUntil();
    }
    // Leaves the device in status output. In the result 0x40 means ready, 0x80 not write-protected
    // and 0x01 that the last operation failed, so a good operation gives 0xC0.
    uint8_t StatusAfterWait() {
        WaitReady();
        C(0x70);
        return static_cast<uint8_t>(Out());
    }
    // Runs a whole program operation and returns its status. Data starts at the given column, and
    // words of the page that aren't sent stay as they were in the array.
    uint8_t Program(uint32_t block, uint32_t page, const std::vector<uint16_t>& words, uint32_t column = 0) {
        C(0x80);
        PageAddress(block, page, column);
        for (uint16_t w : words) In(w);
        C(0x10);
        return StatusAfterWait();
    }
    std::vector<uint16_t> Read(uint32_t block, uint32_t page, uint32_t column, size_t n) {
        C(0x00);
        PageAddress(block, page, column);
        // Devices with a two-cycle read start on the confirm. The others start after the last
        // address cycle, where a 0x30 would be a stray command.
        if (dev->Description().two_cycle_read) C(0x30);
        WaitReady();
        std::vector<uint16_t> out;
        // The column stays behind the last word read, so a test can call Out afterwards and get
        // the next word from the register.
        for (size_t i = 0; i < n; ++i) out.push_back(Out());
        return out;
    }
    uint8_t Erase(uint32_t block) {
        C(0x60);
        // An erase takes row cycles only, without a column; the row of page 0 stands for the
        // block.
        uint32_t row = dev->Geometry().Row(block, 0);
        for (unsigned i = 0; i < dev->Geometry().row_cycles; ++i) A(static_cast<uint8_t>(row >> (8 * i)));
        C(0xD0);
        return StatusAfterWait();
    }
    // Each anomaly becomes its own failure with its text. Only the current device is asked, so
    // whatever a device replaced by Make had recorded isn't seen.
    void ExpectNoAnomalies() {
        for (const NandAnomaly& a : dev->Anomalies()) ADD_FAILURE() << "anomaly: " << a.what;
    }
    std::string AnomalyText() const {
        std::string s;
        for (const NandAnomaly& a : dev->Anomalies()) s += a.what + "; ";
        return s;
    }

    SimTiming timing;
    uint64_t now = 1000;
    std::unique_ptr<NandDevice> dev;
};

// A page has 512 data and 16 spare bytes, 528 in all, on an 8-bit bus, and a read starts without a
// confirm command.
NandSocketConfig SmallPageX8() {
    NandSocketConfig c;
    c.device.geometry = NandGeometry{4096, 32, 512, 16, 8, 1, 3};
    c.device.id = {0xEC, 0x76};
    c.device.two_cycle_read = false;
    return c;
}

TEST_F(NandDeviceTest, ThisBuildsDeviceAnswersItsIdAsWords) {
    C(0x90);
    A(0x00);
    // On the 16-bit bus each ID byte arrives in the low half of a word, with the high half zero.
    EXPECT_EQ(Out(), 0x00EC);
    EXPECT_EQ(Out(), 0x00B1);
    ExpectNoAnomalies();
}

TEST_F(NandDeviceTest, WrongIdFaultAnswersTheConfiguredWords) {
    NandSocketConfig c;
    // The fault list replaces the complete ID answer, so the first word is given again although
    // only the second differs.
    c.faults.id = std::vector<uint16_t>{0x00EC, 0x00AA};
    Make(c);
    C(0x90);
    A(0x00);
    EXPECT_EQ(Out(), 0x00EC);
    EXPECT_EQ(Out(), 0x00AA);
}

TEST_F(NandDeviceTest, StatusShowsBusyDuringResetThenReady) {
    // A status command is accepted during the reset without an anomaly; only the 0x40 bit tells
    // busy from ready.
    C(0xFF);
    C(0x70);
    EXPECT_EQ(Out(), 0x80) << "busy, not write-protected";
    Wait(timing.t_reset_ns);
    EXPECT_EQ(Out(), 0xC0) << "status output repeats on every read";
    ExpectNoAnomalies();
}

TEST_F(NandDeviceTest, ProgramAndsIntoThePageAndReadsBack) {
    std::vector<uint16_t> first = {0x1234, 0xFFFF, 0x0F0F, 0xABCD};
    EXPECT_EQ(Program(5, 3, first), 0xC0);
    // Programming can only clear bits: 0x1234 & 0xFF00 leaves 0x1200, while 0xFFFF leaves the
    // other words alone. The fifth word read below was never programmed and is still all ones.
    EXPECT_EQ(Program(5, 3, {0xFF00, 0xFFFF, 0xFFFF, 0xFFFF}), 0xC0);
    EXPECT_EQ(Read(5, 3, 0, 5), (std::vector<uint16_t>{0x1200, 0xFFFF, 0x0F0F, 0xABCD, 0xFFFF}));
    std::vector<uint16_t> raw = dev->PageWords(5, 3);
    EXPECT_EQ(raw[0], 0x1200);
    EXPECT_EQ(dev->PageBytes(5, 3)[0], 0x12) << "x16 words high byte first";
    EXPECT_EQ(dev->PageBytes(5, 3)[1], 0x00);
    // Two programs of the same page take up one stored page.
    EXPECT_EQ(dev->StoredPages(), 1u);
    ExpectNoAnomalies();
}

TEST_F(NandDeviceTest, ProgramTakesTProgAndReadTakesTR) {
    C(0x80);
    PageAddress(1, 0);
    In(0);
    C(0x10);
    // Here now is still the time of the confirm cycle, because Tick moves the clock before the
    // cycle, so the busy time counts from the confirm and not from the data.
    EXPECT_EQ(dev->BusyUntil(), now + timing.t_prog_ns);
    WaitReady();
    C(0x00);
    PageAddress(1, 0);
    C(0x30);
    EXPECT_EQ(dev->BusyUntil(), now + timing.t_read_ns);
}

TEST_F(NandDeviceTest, ReadStartsAtTheAddressedColumn) {
    std::vector<uint16_t> page(1056, 0xFFFF);
    page[1024] = 0x0000;
    page[1025] = 0x5A5A;
    // Writes the array directly, without bus cycles, busy time or log entries. Word 1024 is the
    // first word of the spare area.
    dev->SetPageWords(7, 1, page);
    EXPECT_EQ(Read(7, 1, 1024, 2), (std::vector<uint16_t>{0x0000, 0x5A5A}));
    ExpectNoAnomalies();
}

TEST_F(NandDeviceTest, ZeroWithoutAddressResumesDataAfterStatus) {
    dev->SetPageWords(2, 0, std::vector<uint16_t>(1056, 0x1111));
    C(0x00);
    PageAddress(2, 0, 10);
    C(0x30);
    // The status command comes while the page is still being read. It must not abort the read, or
    // the data after the later 0x00 would be missing.
    C(0x70);
    EXPECT_EQ(Out() & 0x40, 0) << "still reading the array";
    Wait(timing.t_read_ns);
    EXPECT_EQ(Out(), 0xC0);
    C(0x00);
    EXPECT_EQ(Out(), 0x1111);
    C(0x70);
    Out();
    C(0x00);
    C(0x30);  // resumed read confirmed again: the page stays, the column goes on
    EXPECT_EQ(Out(), 0x1111);
    ExpectNoAnomalies();
}


// Data-in from a column inside the page leaves every other word of the page
// all ones, whatever the register held before the program command.
TEST_F(NandDeviceTest, AProgramFromAColumnLeavesTheRestOfThePageErased) {
    // Fills the page register with zeros first. If the next program didn't reset the register to
    // ones, those zeros would end up in page 3 around the two new words.
    EXPECT_EQ(Program(5, 2, std::vector<uint16_t>(1056, 0x0000)), 0xC0);
    EXPECT_EQ(Program(5, 3, {0x1234, 0x5678}, 100), 0xC0);
    std::vector<uint16_t> expected(1056, 0xFFFF);
    expected[100] = 0x1234;
    expected[101] = 0x5678;
    EXPECT_EQ(dev->PageWords(5, 3), expected);
    EXPECT_EQ(Read(5, 3, 99, 4), (std::vector<uint16_t>{0xFFFF, 0x1234, 0x5678, 0xFFFF}));
    ExpectNoAnomalies();
}

// The register shows a page read without flips where the array keeps it; the
// array changing under it afterwards must not change what the register holds.
TEST_F(NandDeviceTest, ThePageRegisterKeepsThePageItReadWhenTheArrayChanges) {
    dev->SetPageWords(2, 0, std::vector<uint16_t>(1056, 0x1111));
    // Reading a single word is enough to load the complete page into the register.
    EXPECT_EQ(Read(2, 0, 0, 1), std::vector<uint16_t>{0x1111});
    EXPECT_EQ(Erase(2), 0xC0);
    dev->SetPageWords(2, 0, std::vector<uint16_t>(1056, 0x2222));
    // The erase left the device in status output, so 0x00 without an address goes back to the
    // register and starts no new array read.
    C(0x00);
    EXPECT_EQ(Out(), 0x1111) << "the register after the block was erased and rewritten";
    EXPECT_EQ(Read(2, 0, 0, 1), std::vector<uint16_t>{0x2222});
    dev->SetPageWords(2, 0, std::vector<uint16_t>(1056, 0x3333));
    // No command is needed here, since Read left the device in data output; this is the register's
    // next word.
    EXPECT_EQ(Out(), 0x2222) << "the register after its page was rewritten";
    ExpectNoAnomalies();
}
TEST_F(NandDeviceTest, EraseBringsTheBlockBackToAllOnes) {
    Program(9, 0, {0});
    // Pages 0 and 63 are the first and last of the block, and block 10 is the neighbour that must
    // survive. Its page is the one still stored at the end.
    Program(9, 63, {0});
    Program(10, 0, {0});
    EXPECT_EQ(Erase(9), 0xC0);
    EXPECT_TRUE(dev->PageErased(9, 0));
    EXPECT_TRUE(dev->PageErased(9, 63));
    EXPECT_FALSE(dev->PageErased(10, 0));
    EXPECT_EQ(dev->StoredPages(), 1u);
    ExpectNoAnomalies();
}

TEST_F(NandDeviceTest, ProgrammingAllOnesStoresNothing) {
    // A page of all ones can't be told from an erased one, so the array needs no storage for it.
    Program(3, 3, std::vector<uint16_t>(1056, 0xFFFF));
    EXPECT_EQ(dev->StoredPages(), 0u);
    // Beside a page that holds data, where the array's memory is already taken.
    Program(3, 0, {0});
    Program(3, 4, std::vector<uint16_t>(1056, 0xFFFF));
    EXPECT_EQ(dev->StoredPages(), 1u);
    EXPECT_TRUE(dev->PageErased(3, 4));
    std::vector<uint16_t> last_word_zero(1056, 0xFFFF);
    // A single cleared bit in the very last word must be enough for the page to be stored, which
    // catches an all-ones check that stops too soon.
    last_word_zero.back() = 0xFFFE;
    Program(3, 5, last_word_zero);
    EXPECT_EQ(dev->StoredPages(), 2u);
    EXPECT_EQ(dev->PageWords(3, 5), last_word_zero);
}

NandFaults FailProgram() {
    NandFaults f;
    // The entry is a block and a page, so other pages still program well; fail_erase below lists
    // blocks alone.
    f.fail_program = {{4, 2}};
    return f;
}
NandFaults FailErase() {
    NandFaults f;
    f.fail_erase = {4};
    return f;
}
NandFaults WriteProtect() {
    NandFaults f;
    f.write_protect = true;
    return f;
}

// The erase flag picks the operation, and status is the byte expected after it.
struct FailCase {
    const char* name;
    NandFaults faults;
    bool erase;
    uint8_t status;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NandFailTest : public NandDeviceTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(NandFailTest, FailingOperationSetsStatusAndLeavesTheArray) {
    NandSocketConfig c;
    c.faults = GetParam().faults;
    Make(c);
    // With 0x00FF in place both operations would leave a trace: a program of 0x0000 would give
    // 0x0000 and an erase 0xFFFF.
    dev->SetPageWords(4, 2, std::vector<uint16_t>(1056, 0x00FF));
    uint8_t status = GetParam().erase ? Erase(4) : Program(4, 2, {0x0000});
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(dev->PageWords(4, 2)[0], 0x00FF);
    // The fail bit belongs to the last operation: a good one clears it.
    if (!c.faults.write_protect) {
        EXPECT_EQ(Program(5, 0, {0x0000}), 0xC0);
    }
}

// 0xC1 is ready, not protected and failed. Under write protection the 0x80 bit is missing as well,
// which gives 0x41.
INSTANTIATE_TEST_SUITE_P(Faults, NandFailTest,
                         ::testing::Values(FailCase{"ProgramFail", FailProgram(), false, 0xC1},
                                           FailCase{"EraseFail", FailErase(), true, 0xC1},
                                           FailCase{"ProtectedProgram", WriteProtect(), false, 0x41},
                                           FailCase{"ProtectedErase", WriteProtect(), true, 0x41}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NandDeviceTest, StuckBusyNeverBecomesReady) {
    NandSocketConfig c;
    c.faults.stuck_busy = true;
    Make(c);
    C(0xFF);
    // Waits a full simulated second. WaitReady can't be used, as it asserts that the device
    // becomes ready at some time.
    Wait(1'000'000'000);
    C(0x70);
    EXPECT_EQ(Out() & 0x40, 0);
    C(0xFF);
    Wait(1'000'000'000);
    C(0x70);
    EXPECT_EQ(Out() & 0x40, 0) << "reset does not free a stuck device";
}

TEST_F(NandDeviceTest, FactoryBadBlocksCarryTheirMarksOnPagesZeroAndOne) {
    NandSocketConfig c;
    c.faults.bad_blocks = {17};
    Make(c);
    // On an x16 device the mark is the first spare word, 1024. The x8 small-page device below
    // carries it in spare byte 5, which is column 517.
    EXPECT_EQ(dev->PageWords(17, 0)[1024], 0x0000);
    EXPECT_EQ(dev->PageWords(17, 1)[1024], 0x0000);
    EXPECT_EQ(dev->PageWords(17, 1)[1025], 0xFFFF);
    EXPECT_TRUE(dev->PageErased(17, 2));
    EXPECT_EQ(Read(17, 1, 1024, 1)[0], 0x0000);

    NandSocketConfig x8 = SmallPageX8();
    x8.faults.bad_blocks = {3};
    // This device is never powered, and needn't be, because PageWords looks at the array without
    // bus cycles.
    NandDevice small(x8, timing);
    EXPECT_EQ(small.PageWords(3, 0)[512 + 5], 0x00) << "x8: byte 5 of the spare area";
    EXPECT_EQ(small.PageWords(3, 0)[512 + 0], 0xFF);
}

TEST_F(NandDeviceTest, FixedBitFlipsShowOnEveryReadButNotInTheArray) {
    NandSocketConfig c;
    // The numbers are block, page, word and bit. Bit 15 of word 3 turns 0xFFFF into 0x7FFF, and
    // bit 0 of word 1030 gives 0xFFFE.
    c.faults.bitflips = {{6, 2, 3, 15}, {6, 2, 1030, 0}};
    Make(c);
    // The second round shows that a flip is applied to what is read and not toggled in the array,
    // where it would cancel itself on every other read.
    for (int round = 0; round < 2; ++round) {
        std::vector<uint16_t> data = Read(6, 2, 0, 1056);
        EXPECT_EQ(data[3], 0x7FFF);
        EXPECT_EQ(data[1030], 0xFFFE);
        EXPECT_EQ(data[4], 0xFFFF);
    }
    EXPECT_TRUE(dev->PageErased(6, 2));
    EXPECT_EQ(Read(6, 3, 0, 4), std::vector<uint16_t>(4, 0xFFFF));
}

TEST_F(NandDeviceTest, RandomBitFlipsFollowTheSeed) {
    // Makes a new, erased device for each seed, so every zero bit in the page read is a flip.
    auto flipped_words = [&](uint64_t seed) {
        NandSocketConfig c;
        c.faults.random_flips_per_read = 3;
        c.faults.random_seed = seed;
        Make(c);
        std::vector<uint16_t> data = Read(0, 0, 0, 1056);
        int bits = 0;
        // The complement is computed as an int with its upper half all ones; the cast drops that
        // half. A word of 0xFFFE then counts as one flipped bit.
        for (uint16_t w : data) bits += __builtin_popcount(static_cast<uint16_t>(~w));
        // Three flips may show as fewer changed bits when they fall on the same position, so a
        // range is checked.
        EXPECT_LE(bits, 3);
        EXPECT_GE(bits, 1);
        return data;
    };
    EXPECT_EQ(flipped_words(42), flipped_words(42));
    EXPECT_NE(flipped_words(42), flipped_words(43));
}

TEST_F(NandDeviceTest, AbsentDeviceFloatsAndSeesNothing) {
    NandSocketConfig c;
    c.faults.absent = true;
    Make(c);
    C(0x90);
    A(0x00);
    // An empty socket doesn't react to commands: ID and status reads both give the floating bus
    // value, and no anomaly is recorded because nothing is there to see the cycles.
    EXPECT_EQ(Out(), NandDevice::FLOATING_BUS);
    C(0x70);
    EXPECT_EQ(Out(), NandDevice::FLOATING_BUS);
    EXPECT_EQ(dev->AnomalyCount(), 0u);
}

// A protocol error and part of the text it must leave. The drive functions lie outside the fixture
// and reach its helpers through the reference, so those helpers have to stay public.
struct AnomalyCase {
    const char* name;
    void (*drive)(NandDeviceTest&);
    const char* expected;
};

void PrintTo(const AnomalyCase& c, std::ostream* os) { *os << c.name; }

class NandAnomalyTest : public NandDeviceTest, public ::testing::WithParamInterface<AnomalyCase> {};

TEST_P(NandAnomalyTest, IsRecorded) {
    GetParam().drive(*this);
    ASSERT_GE(dev->AnomalyCount(), 1u);
    // Only a part of the text is looked for, and among all the anomalies, since one wrong sequence
    // may record more than one.
    EXPECT_NE(AnomalyText().find(GetParam().expected), std::string::npos) << AnomalyText();
}

INSTANTIATE_TEST_SUITE_P(
    Protocol, NandAnomalyTest,
    ::testing::Values(
        AnomalyCase{"CeHigh", [](NandDeviceTest& s) { s.dev->SetChipEnable(false); s.C(0x70); }, "with CE high"},
        AnomalyCase{"NoPower", [](NandDeviceTest& s) { s.dev->PowerOff(); s.C(0xFF); }, "without power"},
        AnomalyCase{"UnknownCommand", [](NandDeviceTest& s) { s.C(0x42); }, "unknown command 0x42"},
        AnomalyCase{"StrayAddress", [](NandDeviceTest& s) { s.A(0x00); }, "no command expects"},
        AnomalyCase{"StrayData", [](NandDeviceTest& s) { s.In(0x1234); }, "without a program command"},
        AnomalyCase{"ReadPastPage", [](NandDeviceTest& s) {
            // Column 1055 is the last of the 1056 words, so the first Out is still valid and the
            // second runs past the page. The wait keeps the busy anomaly out of this case.
            s.C(0x00); s.PageAddress(0, 0, 1055); s.C(0x30); s.Wait(25'000); s.Out(); s.Out(); }, "read past the page"},
        AnomalyCase{"DataWhileBusy", [](NandDeviceTest& s) {
            // Without a wait, the data cycle comes 200 ns after the confirm, while the page is
            // still being read.
            s.C(0x00); s.PageAddress(0, 0); s.C(0x30); s.Out(); }, "while busy"},
        AnomalyCase{"ShortAddress", [](NandDeviceTest& s) {
            // The fourth address cycle is left out, and the device notices at the confirm, not at
            // the address.
            s.C(0x80); s.A(0); s.A(0); s.A(0); s.C(0x10); }, "program confirm after 3 cycles of 4 cycles"},
        AnomalyCase{"IdPastItsWords", [](NandDeviceTest& s) { s.C(0x90); s.A(0); s.Out(); s.Out(); s.Out(); }, "ID read past"},
        AnomalyCase{"AbandonedProgram", [](NandDeviceTest& s) { s.C(0x80); s.PageAddress(0, 0); s.In(0); s.C(0x00); }, "abandons command 0x80"},
        AnomalyCase{"ConfirmAlone", [](NandDeviceTest& s) { s.C(0xD0); }, "without its command"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sequences the algorithm sends that a device must take without complaint.
TEST_F(NandDeviceTest, ResetDieSequenceOnATwoCycleDeviceIsClean) {
    // Reset, status poll, then a read set-up without confirm, a status poll and 0x00.
    C(0xFF);
    C(0x70);
    Wait(timing.t_reset_ns);
    EXPECT_EQ(Out(), 0xC0);
    // A complete address without 0x30 starts nothing on this device, so the status below is ready
    // at once.
    C(0x00);
    PageAddress(0, 0);
    C(0x70);
    EXPECT_EQ(Out(), 0xC0) << "the unconfirmed read is dropped, status shows";
    C(0x00);
    C(0x70);
    EXPECT_EQ(Out(), 0xC0) << "a read command still waiting for its address yields to status";
    C(0x90);
    A(0x00);
    EXPECT_EQ(Out(), 0x00EC);
    ExpectNoAnomalies();
}

TEST_F(NandDeviceTest, CycleLogRecordsWhatTheDeviceTookAndAnswered) {
    dev->SetLogMode(NandDevice::LogMode::All);
    C(0x90);
    A(0x00);
    Out();
    C(0x80);
    PageAddress(0, 1);
    In(0xBEEF);
    C(0x10);
    // The four address cycles after 0x80 are column 0 in two bytes and then row 1, low byte first,
    // for block 0, page 1.
    std::vector<NandCycle> expected = {Cmd(0x90), Adr(0x00), Dout(0x00EC), Cmd(0x80), Adr(0), Adr(0),
                                       Adr(1),    Adr(0),    Din(0xBEEF),  Cmd(0x10)};
    EXPECT_EQ(dev->CycleLog(), expected) << FormatCycles(dev->CycleLog());
    // Commands and addresses print as two hex digits, data as four even when the high byte is
    // zero.
    EXPECT_EQ(FormatCycles({Cmd(0x90), Adr(0), Dout(0xEC), Din(0xBEEF)}), "C:90 A:00 O:00EC I:BEEF");

    dev->ClearCycleLog();
    dev->SetLogMode(NandDevice::LogMode::CommandsAndAddresses);
    C(0x70);
    // This status read happens but must not be logged, because the mode chosen above leaves data
    // cycles out.
    Out();
    EXPECT_EQ(dev->CycleLog(), std::vector<NandCycle>{Cmd(0x70)});
}

TEST_F(NandDeviceTest, SmallPageX8ReadsSpareWith50AndWithoutConfirm) {
    Make(SmallPageX8());
    C(0x90);
    A(0x00);
    EXPECT_EQ(Out(), 0xEC);
    EXPECT_EQ(Out(), 0x76);
    EXPECT_EQ(Program(100, 5, {0x1234, 0x0056}), 0xC0);
    EXPECT_EQ(dev->PageWords(100, 5)[0], 0x34) << "x8 keeps the low byte";
    std::vector<uint16_t> page(528, 0xFF);
    page[512 + 5] = 0x00;
    dev->SetPageWords(200, 1, page);
    // After 0x50 the column counts from the start of the spare area, so column 5 is byte 512 + 5 =
    // 517, the one set to zero above.
    C(0x50);
    PageAddress(200, 1, 5);
    C(0x70);
    EXPECT_EQ(Out() & 0x40, 0) << "read started after the last address cycle";
    Wait(timing.t_read_ns);
    // Without an address, 0x50 resumes the data after a status read, as 0x00 does in a main-area
    // read.
    C(0x50);
    EXPECT_EQ(Out(), 0x00);
    EXPECT_EQ(Out(), 0xFF);
    ExpectNoAnomalies();
    EXPECT_EQ(dev->PageBytes(200, 1).size(), 528u);
}

TEST_F(NandDeviceTest, OtpModeHasItsOwnPagesAndEndsWithReset) {
    NandSocketConfig c;
    c.device.otp.entry_cmds = {0x29, 0x17, 0x04, 0x19};
    c.device.otp.read_confirm = 0x30;
    c.device.otp.prog_confirm = 0x10;
    Make(c);
    // The entry commands must arrive complete and in this order; after the last one the same block
    // and page numbers address the separate OTP pages.
    for (uint8_t b : c.device.otp.entry_cmds) C(b);
    EXPECT_TRUE(dev->InOtpMode());
    EXPECT_EQ(Program(0, 2, {0x0102, 0x0304}), 0xC0);
    EXPECT_EQ(Read(0, 2, 0, 2), (std::vector<uint16_t>{0x0102, 0x0304}));
    EXPECT_EQ(dev->OtpPageWords(0, 2)[1], 0x0304);
    EXPECT_TRUE(dev->PageErased(0, 2)) << "the main array is untouched";
    // Reset is the way back to the main array. The read that follows finds page 2 of block 0 still
    // erased there, although the OTP page with the same address holds data.
    C(0xFF);
    EXPECT_FALSE(dev->InOtpMode());
    Wait(timing.t_reset_ns);
    EXPECT_EQ(Read(0, 2, 0, 1)[0], 0xFFFF);
    ExpectNoAnomalies();
}

TEST_F(NandDeviceTest, OtpWithoutConfirmsProgramsAsDataComesAndReadsAfterTheAddress) {
    NandSocketConfig c;
    c.device.otp.entry_cmds = {0xA5, 0x5A};
    Make(c);
    // The cycles are written out because the Program and Read helpers would send 0x10 and 0x30,
    // and this OTP configuration sets no confirm commands.
    C(0xA5);
    C(0x5A);
    C(0x80);
    PageAddress(0, 4, 8);
    In(0x0F0F);
    Wait(5'000'000);
    // The word is in the OTP page although no confirm was sent: data cycles alone start the
    // programming.
    EXPECT_EQ(dev->OtpPageWords(0, 4)[8], 0x0F0F);
    C(0x00);
    PageAddress(0, 4, 8);
    Wait(5'000'000);
    EXPECT_EQ(Out(), 0x0F0F);
    ExpectNoAnomalies();
}

TEST_F(NandDeviceTest, PowerCycleKeepsTheArrayAndDropsTheRest) {
    Program(1, 1, {0x0000});
    for (uint8_t b : {0x90}) C(b);
    // Power goes while 0x90 still waits for its address. The pending command must be forgotten, or
    // the read below would record an anomaly. Chip enable isn't set again, so it has to outlast
    // the power cycle.
    dev->PowerOff();
    dev->PowerOn(now);
    EXPECT_EQ(Read(1, 1, 0, 1)[0], 0x0000);
    ExpectNoAnomalies();
}

TEST(NandGeometryTest, RejectsUnusableGeometries) {
    SimTiming timing;
    NandSocketConfig c;
    c.device.geometry.bus_width = 32;
    EXPECT_THROW(NandDevice(c, timing), std::invalid_argument);
    // Back to the defaults, so each check has a single fault and the exception can't come from the
    // one before.
    c = {};
    c.device.geometry.row_cycles = 1;  // 65536 rows do not fit one cycle
    EXPECT_THROW(NandDevice(c, timing), std::invalid_argument);
    c = {};
    // The default device has 65536 rows of 64 pages each block, which makes 1024 blocks; 1024 is
    // thus the first number past the end.
    c.faults.bad_blocks = {1024};
    EXPECT_THROW(NandDevice(c, timing), std::invalid_argument);
}

}  // namespace
}  // namespace sim
