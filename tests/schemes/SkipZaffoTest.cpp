// "Skip Zaffo" (267): partitions and the blocks they leave unprogrammed, the
// head page of block 0 per socket with its spare marker and BCH parity, and
// the settings and geometries it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/BchM13T8.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kZaffo = 267;
const char* const kNames[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "ZaffoFS"};

uint32_t LE32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

class SkipZaffoTest : public bbtest::SchemeFixture {
protected:
    void Partition(int n, uint32_t start, uint32_t end, uint32_t length) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        Setting(p + "Start", start);
        Setting(p + "End", end);
        Setting(p + "Length", length);
    }
    // Partitions 1 to 9: {0..9}, {10..19}, ..., {80..1023}; full lengths except the last (900).
    void NinePartitions() {
        for (int n = 1; n <= 8; ++n) Partition(n, 10 * (n - 1), 10 * n - 1, 10);
        Partition(9, 80, 1023, 900);
    }
};

TEST_F(SkipZaffoTest, HeadPageOfEachSocket) {
    NinePartitions();
    Build(kZaffo, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{1, {5}}}));
    const uint32_t bs = 0x20000;
    for (int dut : {0, 1}) {
        const Bytes page = PageBytes(dut, 0, 0);
        ASSERT_EQ(page.size(), 2112u);
        EXPECT_EQ(LE32(page, 0), 0xB005F1ADu);
        EXPECT_EQ(LE32(page, 4), 9u);
        // Entry 0: start 0, size 10 blocks, span up to the physical block of End 9.
        const uint32_t shift = dut == 1 ? 1 : 0;
        EXPECT_EQ(LE32(page, 8), 0u);
        EXPECT_EQ(LE32(page, 12), 10 * bs);
        EXPECT_EQ(LE32(page, 16), (10 + shift) * bs) << dut;
        for (uint32_t j = 1; j < 9; ++j) {
            const size_t e = 8 + 28 * j;
            EXPECT_EQ(LE32(page, e), (10 * j + shift) * bs) << dut << " " << j;
            EXPECT_EQ(LE32(page, e + 4), (j == 8 ? 900 : 10) * bs);
            // The last partition runs to the device's end.
            EXPECT_EQ(LE32(page, e + 8), (j == 8 ? 1024 - 80 - shift : 10) * bs) << dut << " " << j;
        }
        for (uint32_t j = 0; j < 9; ++j) {
            const std::string name(reinterpret_cast<const char*>(page.data() + 8 + 28 * j + 12));
            EXPECT_EQ(name, kNames[j]);
            EXPECT_EQ(Bytes(page.begin() + 8 + 28 * j + 12 + name.size(), page.begin() + 8 + 28 * (j + 1)),
                      Bytes(16 - name.size(), 0x00));
        }
        EXPECT_EQ(Bytes(page.begin() + 260, page.begin() + 428), Bytes(168, 0x00));
        EXPECT_EQ(Bytes(page.begin() + 428, page.begin() + 2048), Bytes(2048 - 428, 0xFF));
        // Spare: the factory mark byte, the marker, the parity of each sector.
        EXPECT_EQ(page[2048], 0xFF);
        EXPECT_EQ(page[2049], 0x85);
        EXPECT_EQ(page[2050], 0x19);
        codeparams code;
        decparams unused;
        initialize_BCH(&code, &unused);
        for (int s = 0; s < 4; ++s) {
            uint8_t parity[13];
            bch_compute_checks(&code, page.data() + 512 * s, parity);
            EXPECT_EQ(Bytes(page.begin() + 2048 + 16 * s + 3, page.begin() + 2048 + 16 * s + 16), Bytes(parity, parity + 13)) << s;
            if (s > 0) {
                EXPECT_EQ(page[2048 + 16 * s], 0xFF);
            }
            EXPECT_EQ(Bytes(page.begin() + 2048 + 16 * s + 1 + (s == 0 ? 2 : 0), page.begin() + 2048 + 16 * s + 3),
                      Bytes(s == 0 ? 0 : 2, 0xFF));
        }
    }
    // Other pages come from the skipped image.
    EXPECT_EQ(PageBytes(1, 0, 1), ImagePage(0, 1));
    EXPECT_EQ(Translation(1, 4, 2), (Blocks{4, 6}));
}

TEST_F(SkipZaffoTest, GapsAndTheTopAreLeftOutOfProgramming) {
    for (int n = 1; n <= 8; ++n) Partition(n, 10 * (n - 1), 10 * n - 1, n == 2 ? 6 : 10);
    Partition(9, 80, 1023, 900);
    Build(kZaffo, Geometry::X8LargePage());
    Blocks expected;
    for (uint32_t b = 0; b < 980; ++b)
        if (b < 16 || b >= 20) expected.push_back(b);
    EXPECT_EQ(ProgramList(), expected);
    EXPECT_EQ(DebugLines().back(), "m_blocksize = 0x20000");
}

TEST_F(SkipZaffoTest, AllSixteenContiguousPartitionsPass) {
    for (int n = 1; n <= 16; ++n) Partition(n, 60 * (n - 1), n == 16 ? 1023 : 60 * n - 1, 50);
    Build(kZaffo, Geometry::X8LargePage());
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 1023));
    EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 949));
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 950));
}

TEST_F(SkipZaffoTest, NonContiguousPartitionsFail) {
    NinePartitions();
    Partition(2, 11, 19, 9);
    auto error = ErrorOf([&] { Build(kZaffo, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(error->message, "Partition 1 start 11 not contiguous with Parition 0 end 9\n");
    EXPECT_EQ(EventLines("BBMgr_Skip_Zaffo"), (std::vector<std::string>{"BBMgr_Skip_Zaffo::Initialize===> Partition table check failed!"}));
    EXPECT_EQ(EventLines("Partition 1"), (std::vector<std::string>{"Partition 1 start 11 not contiguous with Parition 0 end 9\n"}));
}

TEST_F(SkipZaffoTest, PartitionSettingsAreChecked) {
    enum Outcome { REFUSED, ERROR_40_AT_SET_UP, ERROR_40_AT_POWER_UP, ACCEPTED };
    struct Case {
        int partition;
        uint32_t start, end, length;
        Outcome outcome;
        std::string message;
    };
    const Case cases[] = {
        // An image that runs into the next partition or past the device.
        {3, 20, 29, 11, REFUSED, "Invalid setting for \"QMP Partition 3 Length\""},
        {9, 80, 1023, 950, REFUSED, "Invalid setting for \"QMP Partition 9 Length\""},
        // The head translates an End beyond the device past the last block.
        {9, 80, 1024, 900, ERROR_40_AT_POWER_UP, ""},
        // Partition 5 does not start right after it.
        {4, 30, 25, 0, ERROR_40_AT_SET_UP, ""},
        // A used partition after an unused one.
        {11, 1000, 1010, 5, ACCEPTED, ""},
    };
    for (const Case& c : cases) {
        NinePartitions();
        Partition(c.partition, c.start, c.end, c.length);
        auto error = ErrorOf([&] { Build(kZaffo, Geometry::X8LargePage()); });
        if (c.outcome == ERROR_40_AT_POWER_UP || c.outcome == ACCEPTED) {
            ASSERT_FALSE(error) << error->what();
            error = ErrorOf([&] { ReportBadBlocks({}); });
        }
        Host().RemoveSetting("QMP Partition 11 Start");
        if (c.outcome == ACCEPTED) {
            EXPECT_FALSE(error) << c.partition;
            continue;
        }
        ASSERT_TRUE(error) << c.partition;
        EXPECT_EQ(error->code, c.outcome == REFUSED ? ERR_ALG_FAILURE : ERR_ADDR_RANGE) << c.partition;
        EXPECT_TRUE(error->has_message) << c.partition;
        if (c.outcome == REFUSED) {
            EXPECT_EQ(error->message, c.message);
        }
    }
}

TEST_F(SkipZaffoTest, RefusesOtherGeometries) {
    NinePartitions();
    for (const Geometry& g : {Geometry::BuildDevice(), Geometry::X8SmallPage(), Geometry::X8LargePage().Page(2048, 128)}) {
        auto error = ErrorOf([&] { Build(kZaffo, g); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, "Skip Zaffo needs an 8-bit device with 2048 + 64-byte pages");
    }
}

TEST_F(SkipZaffoTest, DestructorReturnsTheHeadPages) {
    NinePartitions();
    Build(kZaffo, Geometry::X8LargePage());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_Skip_Zaffo: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

}  // namespace
