// "VEZ No Map style" (127) and "VEZ No Map Config style" (169): only the boot
// area is programmed, each bad block below its reserve on the next good
// reserve block counted down from the area's top, nothing of the replacement
// written, and blocks from the reserve up never programmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Blocks = test::SchemeJobTest::Blocks;
using Bytes = test::SchemeJobTest::Bytes;

constexpr uint32_t kNoMap = 127;
constexpr uint32_t kNoMapConfig = 169;
const char* const kAllowance = "# of Allowable Bad Blocks in Boot Area";

// A device the scheme serves, with its boot area A and reserve R.
struct Area {
    const char* device;
    uint32_t boot, reserve;
};
const Area kAreas[] = {{"X8_512_16", 1024, 32}, {"X8_2048_64", 512, 32}, {"X8_4096_224", 256, 16}};

class VezJobTest : public test::SchemeJobTest {
protected:
    // The image: random data on the blocks of `runs`, erased elsewhere (up to the last run's end).
    void SetRunImage(const std::vector<BlockRun>& runs) {
        const BlockRun& last = runs.back();
        Bytes image(size_t{last.first + last.second} * BlockBytes(), 0xFF);
        for (const BlockRun& run : runs) {
            const Bytes data = DeviceImage(run.second, run.first + 11);
            std::copy(data.begin(), data.end(), image.begin() + static_cast<std::ptrdiff_t>(At(run.first, 0)));
        }
        SetImage(std::move(image));
    }
    // The runs' logical blocks below `end` on themselves, with the replacements.
    static BlockPlacement Placement(const std::vector<BlockRun>& runs, uint32_t end, const BlockPlacement& moved) {
        BlockPlacement placement;
        for (const BlockRun& run : runs)
            for (uint32_t l = run.first; l < run.first + run.second && l < end; ++l) placement[l] = l;
        for (const auto& [l, p] : moved) placement[l] = p;
        return placement;
    }
    // Read gives the image back for the programmed blocks of the runs.
    void ExpectReadBack(const std::vector<BlockRun>& runs, uint32_t end) {
        for (const BlockRun& run : runs)
            for (uint32_t l = run.first; l < run.first + run.second && l < end; ++l)
                EXPECT_TRUE(std::equal(Image().begin() + static_cast<std::ptrdiff_t>(At(l, 0)),
                                       Image().begin() + static_cast<std::ptrdiff_t>(At(l + 1, 0)),
                                       ReadBack().begin() + static_cast<std::ptrdiff_t>(At(l, 0))))
                    << "logical block " << l;
    }
    std::vector<std::string> EventLines(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : Host().EventLog())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    std::vector<unsigned> FailedMasks() {
        std::vector<unsigned> masks;
        for (const sim::SocketFailure& f : Host().SocketFailures()) masks.push_back(f.mask);
        return masks;
    }
    // `count` blocks from `first` on, every `step`.
    static Blocks Spread(uint32_t first, uint32_t count, uint32_t step = 1) {
        Blocks blocks;
        for (uint32_t k = 0; k < count; ++k) blocks.push_back(first + k * step);
        return blocks;
    }
};

// Both schemes on every geometry of the table: blocks in place, bad blocks on
// the reserve from the area's top down (listed reserve blocks stepped over),
// the last block below the reserve in place, and nothing programmed from the
// reserve up although the image goes on.
TEST_F(VezJobTest, TheBootAreaTakesItsReplacementsFromTheTopOnEveryGeometry) {
    for (const Area& area : kAreas) {
        for (uint32_t id : {kNoMap, kNoMapConfig}) {
            SCOPED_TRACE(std::string(area.device) + " ID " + std::to_string(id));
            const uint32_t a = area.boot, data = area.boot - area.reserve;
            // DUT 3: a bad block above the area where the device has blocks there, else one in the reserve.
            const uint32_t other = a < 1024 ? a + 88 : data + 5;
            const Blocks bad[MAX_SOCKET_NUM] = {{}, {5, a - 1}, {5, 6, a - 2, a - 1}, {3, other}};
            for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
                Faults(dut).bad_mark_word.reset();  // each device's marks where it keeps them
                BadBlocks(dut, bad[dut]);
            }
            UseDevice(area.device);
            Begin(id);
            const std::vector<BlockRun> runs = {{0, 8}, {data - 2, 4}};
            SetRunImage(runs);
            ASSERT_EQ(Road(runs), "");
            EXPECT_TRUE(Host().SocketFailures().empty());
            EXPECT_EQ(Scheme().NumBlocksProgGet(), data);
            const BlockPlacement moved[MAX_SOCKET_NUM] = {{}, {{5, a - 2}}, {{5, a - 3}, {6, a - 4}},
                                                          {{3, a - 1}}};
            for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
                SCOPED_TRACE("DUT " + std::to_string(dut));
                ExpectFlash(dut, Placement(runs, data, moved[dut]));
                const size_t mark = MainBytes() + Device().MarkWord() * Device().WordBytes();
                for (uint32_t b : bad[dut]) EXPECT_EQ(Flash(dut, b, 0)[mark], 0x00) << "mark of block " << b;
            }
            ExpectReadBack(runs, data);
        }
    }
}

// ID 127 allows R bad blocks on the whole device: 32 pass (those below the
// reserve replaced), 33 fail that socket alone, above the area as well as
// inside it, and the other sockets finish.
TEST_F(VezJobTest, NoMapCountsEveryBadBlockOfTheDeviceAgainstTheReserve) {
    UseDevice("X8_2048_64");
    Blocks at_limit = Spread(10, 20, 2);  // 10, 12 .. 48
    for (uint32_t b : Spread(600, 12)) at_limit.push_back(b);
    BadBlocks(0, at_limit);
    BadBlocks(1, Spread(600, 33));            // all above the area
    BadBlocks(2, Spread(10, 33));             // all below the reserve: the reserve has 32
    Begin(kNoMap, {{"BB: max allowed", 40}});
    const std::vector<BlockRun> runs = {{0, 50}};
    SetRunImage(runs);
    ASSERT_EQ(Road(runs), "");
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 1, 1u << 2}));
    EXPECT_EQ(EventLines("Too many"), (std::vector<std::string>{"Too many bad blocks in SKT3 (33 bad blks)",
                                                                "Too many bad blocks in SKT2 (33 bad blks)"}));
    BlockPlacement moved;
    for (uint32_t k = 0; k < 20; ++k) moved[10 + 2 * k] = 511 - k;
    ExpectFlash(0, Placement(runs, 480, moved));
    ExpectFlash(3, Placement(runs, 480, {}));
}

// ID 169 counts the bad blocks inside the boot area against its setting: 2
// allowed passes blocks 3, 4 and 600 (and 33 above the area), 3 inside fail.
TEST_F(VezJobTest, NoMapConfigCountsTheBootAreaAgainstItsSetting) {
    UseDevice("X8_2048_64");
    BadBlocks(0, {3, 4, 600});
    BadBlocks(1, {3, 4, 5});
    BadBlocks(2, Spread(600, 33));
    BadBlocks(3, {510, 511});  // the reserve's own bad blocks count too
    Begin(kNoMapConfig, {{"BB: max allowed", 40}, {kAllowance, 2}});
    const std::vector<BlockRun> runs = {{0, 8}};
    SetRunImage(runs);
    ASSERT_EQ(Road(runs), "");
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 1}));
    EXPECT_EQ(EventLines("Too many"),
              (std::vector<std::string>{"Too many bad blocks in Boot Storage Area of SKT3 (3 bad blks)"}));
    ExpectFlash(0, Placement(runs, 480, {{3, 511}, {4, 510}}));
    ExpectFlash(2, Placement(runs, 480, {}));
    ExpectFlash(3, Placement(runs, 480, {}));
}

// Without the setting ID 169 allows R: 16 bad blocks below the reserve and
// 16 in it fill the reserve exactly; one more fails that socket alone.
TEST_F(VezJobTest, NoMapConfigAllowsTheReserveByDefaultAndFillsItExactly) {
    UseDevice("X8_2048_64");
    Blocks full = Spread(20, 16);
    for (uint32_t b : Spread(480, 16, 2)) full.push_back(b);  // 480, 482 .. 510
    Blocks over = full;
    over.push_back(40);
    std::sort(over.begin(), over.end());
    BadBlocks(0, full);
    BadBlocks(1, over);
    Begin(kNoMapConfig, {{"BB: max allowed", 40}});
    const std::vector<BlockRun> runs = {{16, 24}};
    SetRunImage(runs);
    ASSERT_EQ(Road(runs), "");
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 1}));
    EXPECT_EQ(EventLines("Too many"),
              (std::vector<std::string>{"Too many bad blocks in Boot Storage Area of SKT3 (33 bad blks)"}));
    BlockPlacement moved;
    for (uint32_t k = 0; k < 16; ++k) moved[20 + k] = 511 - 2 * k;  // the good reserve blocks 511, 509 .. 481
    ExpectFlash(0, Placement(runs, 480, moved));
    ExpectFlash(2, Placement(runs, 480, {}));
}

// An allowance above the reserve lets a socket pass the count whose bad
// blocks the reserve cannot hold: that stops the operation.
TEST_F(VezJobTest, AnAllowanceBeyondTheReserveStopsWhenTheReserveRunsOut) {
    UseDevice("X8_2048_64");
    BadBlocks(2, Spread(10, 33));
    Begin(kNoMapConfig, {{"BB: max allowed", 40}, {kAllowance, 40}});
    SetRunImage({{0, 8}});
    const std::string road = Road({{0, 8}});
    EXPECT_NE(road.find("PowerUp: error 40"), std::string::npos) << road;
    EXPECT_NE(road.find("Too many bad blocks in Device"), std::string::npos) << road;
}

// Geometries outside the table are refused before anything is programmed:
// this build's x16 device (1024 words a page) and 128 pages a block.
TEST_F(VezJobTest, GeometriesOutsideTheTableAreRefused) {
    for (const char* device : {"", "X8_2048_64_128P"}) {
        for (uint32_t id : {kNoMap, kNoMapConfig}) {
            SCOPED_TRACE(std::string(device) + " ID " + std::to_string(id));
            if (*device != '\0') UseDevice(device);
            Begin(id);
            SetImage(DeviceImage(2));
            const std::string road = Road();
            EXPECT_EQ(road.rfind("Initialize: error 40", 0), 0u) << road;
            EXPECT_NE(road.find("Device with these parameters is not found in table"), std::string::npos) << road;
            EXPECT_TRUE(Erased(0, 0, 0));
        }
    }
}

class VezTest : public bbtest::SchemeFixture {};

TEST_F(VezTest, NamesAndLifetimes) {
    const std::pair<uint32_t, const char*> schemes[] = {{kNoMap, "VEZ No Map style"},
                                                        {kNoMapConfig, "VEZ No Map Config style"}};
    for (const auto& [id, name] : schemes) {
        ASSERT_NE(Construct(id, bbtest::Geometry::X8LargePage()), nullptr);
        EXPECT_TRUE(test::Contains(EventLog(), std::string("Bad blocking scheme = ") + name));
        ClearDebug();
        Destroy();
        const auto lines = DebugLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), std::string(name).find("Config") != std::string::npos ? "BBMgrVEZ_No_Map_Config: dtor"
                                                                                        : "BBMgrVEZ_No_Map: dtor");
        EXPECT_EQ(lines.back(), "BadBlockMgr: dtor");
    }
}

// The reserve and everything above it leave the program list in one committed batch.
TEST_F(VezTest, TheProgramListEndsBelowTheReserveAndIsCommitted) {
    for (uint32_t id : {kNoMap, kNoMapConfig}) {
        Build(id, bbtest::Geometry::X8LargePage());
        const Blocks list = ProgramList();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), 0u);
        EXPECT_EQ(list.back(), 479u);
        EXPECT_EQ(list.size(), 480u);
        EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
        EXPECT_GE(Host().BlockEnableCommits(), 1);
        Destroy();
    }
}

// The Part's own cases on 2048-byte pages: 5 and 511 bad give 5 -> 510; 5, 6,
// 510 and 511 give 5 -> 509, 6 -> 508.
TEST_F(VezTest, ReplacementsStepOverListedReserveBlocks) {
    Build(kNoMap, bbtest::Geometry::X8LargePage().BadMax(40));
    ASSERT_FALSE(ReportBadBlocks({{1, {5, 511}}, {2, {5, 6, 510, 511}}}));
    EXPECT_EQ(Translate(5), (Blocks{5, 510, 509, 5}));
    EXPECT_EQ(Translate(6), (Blocks{6, 6, 508, 6}));
    EXPECT_EQ(Translate(479), (Blocks{479, 479, 479, 479}));
}

// On a device smaller than the boot area the reserve ends at the device's
// end: no replacement lands beyond it.
TEST_F(VezTest, TheReserveEndsAtTheDeviceEnd) {
    Build(kNoMap, bbtest::Geometry::X8LargePage().Blocks(500));
    ASSERT_FALSE(ReportBadBlocks({{1, {5, 499}}}));
    EXPECT_EQ(Translate(5)[1], 498u);
}

}  // namespace
