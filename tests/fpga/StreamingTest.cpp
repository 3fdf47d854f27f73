/*
 * Checks the QZ FPGA's streaming unit, which copies an image stream into a page RAM of 0x4800
 * bytes, and a sequencer run fed from that RAM. The fixture's reader hands out image from pos on.
 * A typical test sets the RAM address, strobes a load, polls until busy clears and then compares
 * RAM bytes, the address register and the error flags in 0x3800.
 */
#include "FpgaFixture.h"

namespace simtest {
namespace {

constexpr uint32_t STROBE = 0x20000;
constexpr uint32_t WRAP = 0x800000;
constexpr uint32_t BUSY = 0x400;

// The QZ FPGA with an image stream of known bytes behind its streaming unit.
class StreamingTest : public SequencerTest {
protected:
    void SetUp() override {
        Build(0xF112, 3);
        bram_base = BRAM_QZ;
        image = PatternPage(64 * 1024, 5);
        // Returns fewer than n bytes once image is used up. pos carries over between calls, so a
        // second load goes on where the first one ended.
        nand->Streaming().SetStreamReader([this](uint8_t* dst, size_t n) {
            size_t got = 0;
            while (got < n && pos < image.size()) dst[got++] = image[pos++];
            return got;
        });
    }
    // The register holds the byte address doubled: 0x1000 is written as 0x2000.
    void SetRamAddress(uint32_t byte_address) { W32(QZ_BRAM_ADDR, byte_address * 2); }
    // A unit is 512 bytes and the six-bit field at bit 24 holds units - 1, so 3 is written as 2
    // and the range is 1 to 64. Other control bits, such as WRAP, are kept.
    void Load(uint32_t units) {
        uint32_t ctrl = RA32(MS_CTRL_ADDR) & ~0x3F000000u;
        WA32(MS_CTRL_ADDR, ctrl | (units - 1) << 24 | STROBE);
    }
    // Returns after 750000 polls even if the unit is still busy, so callers check flags or data
    // afterwards.
    void WaitDone() {
        for (int i = 0; i < 750000 && (RA32(MS_CTRL_ADDR) & BUSY) != 0; ++i) {}
    }
    uint8_t RamByte(uint32_t offset) { return nand->Streaming().RamByte(offset); }

    std::vector<uint8_t> image;
    size_t pos = 0;
};

TEST_F(StreamingTest, LoadFillsThePageRamFromTheStream) {
    SetRamAddress(0x1000);
    Load(3);
    EXPECT_NE(RA32(MS_CTRL_ADDR) & BUSY, 0u) << "busy while loading";
    WaitDone();
    EXPECT_EQ(RA32(MS_CTRL_ADDR) & (BUSY | 0x3800 | STROBE), 0u);
    for (uint32_t i = 0; i < 3 * 512; ++i) ASSERT_EQ(RamByte(0x1000 + i), image[i]) << i;
    EXPECT_EQ(R32(QZ_BRAM_ADDR), (0x1000u + 3 * 512) * 2) << "the address moves on with the load";
    ExpectQuiet();
}

TEST_F(StreamingTest, AddressRegisterReadsBackWithBitsZeroToTwoCleared) {
    W32(QZ_BRAM_ADDR, 0x4007);
    // In a doubled address these three bits cover 4 bytes, so a load starts on a 32-bit word
    // boundary.
    EXPECT_EQ(R32(QZ_BRAM_ADDR), 0x4000u);
}

TEST_F(StreamingTest, WrapModeContinuesAtTheRamStart) {
    WA32(MS_CTRL_ADDR, RA32(MS_CTRL_ADDR) | WRAP);
    // Two units are 1024 bytes: 512 fill the RAM up to 0x47FF, the other 512 go on from 0 and
    // leave the address at 0x200.
    SetRamAddress(0x4600);
    Load(2);
    WaitDone();
    EXPECT_EQ(RamByte(0x47FF), image[0x1FF]);
    EXPECT_EQ(RamByte(0x0000), image[0x200]);
    EXPECT_EQ(RamByte(0x01FF), image[0x3FF]);
    EXPECT_EQ(R32(QZ_BRAM_ADDR), 0x200u * 2);
    EXPECT_EQ(RA32(MS_CTRL_ADDR) & 0x3800, 0u);
}

TEST_F(StreamingTest, WithoutWrapALoadStopsAtTheRamEndWithAnError) {
    SetRamAddress(0x4600);
    Load(2);
    WaitDone();
    EXPECT_EQ(RA32(MS_CTRL_ADDR) & 0x3800, 0x2000u);
    EXPECT_EQ(RamByte(0x47FF), image[0x1FF]);
    EXPECT_EQ(RamByte(0x0000), 0xFF) << "nothing wrapped";
}

TEST_F(StreamingTest, CopyOutOfEightBytesAcrossTheRamEndReadsTheLastWordThenTheFirst) {
    WA32(MS_CTRL_ADDR, RA32(MS_CTRL_ADDR) | WRAP);
    SetRamAddress(0x47FC);
    Load(1);
    WaitDone();
    // As the hardware layer copies: offset modulo the RAM size, one 32-bit word at a time.
    uint32_t offset = 0x47FC;
    uint32_t words[2];
    for (uint32_t& w : words) {
        // 0x47FC stays as it is; the next offset, 0x4800, becomes 0.
        offset %= QZ_PAGE_RAM_SIZE;
        w = RA32(QZ_PAGE_RAM_ADDR + offset);
        offset += 4;
    }
    EXPECT_EQ(words[0], static_cast<uint32_t>(image[0] << 24 | image[1] << 16 | image[2] << 8 | image[3]));
    EXPECT_EQ(words[1], static_cast<uint32_t>(image[4] << 24 | image[5] << 16 | image[6] << 8 | image[7]));
    ExpectQuiet();
}

struct ErrorCase {
    const char* name;
    uint32_t injected;
    size_t image_bytes;  // the stream holds this much
    uint32_t flags;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class StreamErrorTest : public StreamingTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(StreamErrorTest, LoadEndsWithTheErrorFlagsUntilTheNextStrobe) {
    // Two units need 1024 bytes: 4096 leave the injected flag as the only cause, while 700 run out
    // during the load.
    image.resize(GetParam().image_bytes);
    nand->Streaming().InjectErrors(GetParam().injected);
    SetRamAddress(0);
    Load(2);
    WaitDone();
    EXPECT_EQ(RA32(MS_CTRL_ADDR) & 0x3800, GetParam().flags);
    // Without new data the second load of the dry case would find nothing and raise 0x800 again.
    image.assign(4096, 0);
    pos = 0;
    Load(1);
    WaitDone();
    EXPECT_EQ(RA32(MS_CTRL_ADDR) & 0x3800, 0u);
}

INSTANTIATE_TEST_SUITE_P(Flags, StreamErrorTest,
                         ::testing::Values(ErrorCase{"Injected0800", 0x800, 4096, 0x800},
                                           ErrorCase{"Injected1000", 0x1000, 4096, 0x1000},
                                           ErrorCase{"Injected2000", 0x2000, 4096, 0x2000},
                                           ErrorCase{"StreamRunsDry", 0, 700, 0x800}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamingTest, StuckBusyNeverClears) {
    nand->Streaming().SetStuckBusy(true);
    clock.AdvanceMs(1000);
    EXPECT_NE(RA32(MS_CTRL_ADDR) & BUSY, 0u);
}

TEST_F(StreamingTest, RepositionedStreamPreloadsTheCurrentHalf) {
    WA32(MS_CTRL_ADDR, (RA32(MS_CTRL_ADDR) & ~0x3F000000u) | 15u << 24 | 0x4000);  // 16 units, half 1
    // No strobe is written; the restart itself sets off the load. 16 units are 0x2000 bytes, so
    // half 1 spans 0x2000 to 0x3FFF and the address ends at 0x4000.
    nand->Streaming().StreamRestarted();
    WaitDone();
    EXPECT_EQ(RamByte(0x2000), image[0]);
    EXPECT_EQ(RamByte(0x3FFF), image[0x1FFF]);
    EXPECT_EQ(R32(QZ_BRAM_ADDR), 0x4000u * 2);
    EXPECT_NE(RA32(MS_CTRL_ADDR) & 0x4000, 0u) << "the current half stays";
}

TEST_F(StreamingTest, StreamingRunProgramsThePageFromTheStreamingRam) {
    // The page starts 0x4000 into the ring and wraps over its end.
    WA32(MS_CTRL_ADDR, RA32(MS_CTRL_ADDR) | WRAP);
    SetRamAddress(0x4000);
    // The 2112 bytes of a page need five units. The first 2048 lie at 0x4000 to 0x47FF, the last
    // 64 at the start of the RAM.
    Load(5);
    WaitDone();
    SetUpRun();
    W32(SM_CTRL, R32(SM_CTRL) & ~0x20000u);  // data input 0: streaming page RAM
    LoadBuffer(std::vector<uint8_t>(2112, 0x00));  // the block RAM holds something else
    const uint32_t rows[4] = {64, 64, 64, 64};
    LoadAddressSet(rows);
    W32(SM_START_ADDR, 1056);
    // The offset counts 16-bit words, so byte 0x4000 is written as 0x2000.
    W32(QZ_BRAM_OFFSET, 0x4000 / 2);
    W32(SM_CTRL, R32(SM_CTRL) | 0x100);
    while ((R32(SM_CTRL) & 0xFF) == 1) {}
    EXPECT_EQ(R32(SM_CTRL) & 0xFF, 0u);
    std::vector<uint8_t> expected(image.begin(), image.begin() + 2112);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Dev(i).PageBytes(1, 0), expected) << "DUT " << i;
    ExpectQuiet();
}

TEST_F(StreamingTest, LoadStrobeOnAnFpgaWithoutStreamingIsRecorded) {
    Build(0xF111, 6);
    Load(1);
    EXPECT_NE(BusAnomalies().find("without streaming unit"), std::string::npos);
}

}  // namespace
}  // namespace simtest
