// "VEZ No Map style" (127) and "VEZ No Map Config style" (169): only the boot
// area is programmed, each bad block below its reserve replaced by a good
// reserve block counted down from the area's top, nothing of it written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ReserveRoadJob.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kVez = 127;
constexpr uint32_t kVezConfig = 169;
constexpr uint32_t kImageBlocks = 12;
const char kAllowance[] = "# of Allowable Bad Blocks in Boot Area";

class VezJobTest : public test::ReserveRoadJobTest {
protected:
    VezJobTest() { UseDevice("X8_2048_64"); }  // 2048-byte pages, 64 pages: 512 boot blocks, 32 in reserve

    void Start(uint32_t id, const test::Settings& settings = {}) {
        Begin(id, settings);
        SetImage(DeviceImage(kImageBlocks));
        ASSERT_EQ(SchemeJobTest::Road({{0, kImageBlocks}}), "");
        EXPECT_EQ(ReadBack(), Image());
    }
    // The image blocks in place but for `moved`; everything else erased.
    void ExpectSocket(int dut, const BlockPlacement& moved) {
        BlockPlacement placement;
        for (uint32_t l = 0; l < kImageBlocks; ++l) placement[l] = l;
        for (const auto& [l, p] : moved) placement[l] = p;
        ExpectFlash(dut, placement);
    }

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
    // The runs' logical blocks below `end` on themselves, but for `moved`.
    static BlockPlacement Placement(const std::vector<BlockRun>& runs, uint32_t end, const BlockPlacement& moved) {
        BlockPlacement placement;
        for (const BlockRun& run : runs)
            for (uint32_t l = run.first; l < run.first + run.second && l < end; ++l) placement[l] = l;
        for (const auto& [l, p] : moved) placement[l] = p;
        return placement;
    }
    // Read gives the image back for the runs' blocks below `end`.
    void ExpectReadBack(const std::vector<BlockRun>& runs, uint32_t end) {
        for (const BlockRun& run : runs)
            for (uint32_t l = run.first; l < run.first + run.second && l < end; ++l)
                EXPECT_TRUE(std::equal(Image().begin() + static_cast<std::ptrdiff_t>(At(l, 0)),
                                       Image().begin() + static_cast<std::ptrdiff_t>(At(l + 1, 0)),
                                       ReadBack().begin() + static_cast<std::ptrdiff_t>(At(l, 0))))
                    << "logical block " << l;
    }
    // `count` blocks from `first` on, every `step`.
    static Blocks Spread(uint32_t first, uint32_t count, uint32_t step = 1) {
        Blocks blocks;
        for (uint32_t k = 0; k < count; ++k) blocks.push_back(first + k * step);
        return blocks;
    }
};

TEST_F(VezJobTest, BadBootBlocksTakeReserveBlocksFromTheTop) {
    BadBlocks(1, {5, 511});        // 511 is stepped over
    BadBlocks(2, {5, 6, 510, 511});
    BadBlocks(3, {600, 700});      // outside the boot area: nothing moves
    Start(kVez);
    ExpectSocket(0, {});
    ExpectSocket(1, {{5, 510}});
    ExpectSocket(2, {{5, 509}, {6, 508}});
    ExpectSocket(3, {});
    EXPECT_TRUE(Host().SocketFailures().empty());
    // The blocks from the reserve up are out of the program list, the change committed.
    EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
    EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 479));
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 480));
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 1023));
}

TEST_F(VezJobTest, TheConfiguredAllowanceCountsTheBootAreaOnly) {
    BadBlocks(1, {3, 4, 600});  // two in the boot area: passes
    BadBlocks(2, {3, 4, 5});    // three: fails alone
    Start(kVezConfig, {{kAllowance, 2}});
    ExpectSocket(1, {{3, 511}, {4, 510}});
    ExpectSocket(0, {});
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 2}));
    EXPECT_EQ(EventLines("Too many"),
              (std::vector<std::string>{"Too many bad blocks in Boot Storage Area of SKT2 (3 bad blks)"}));
    EXPECT_TRUE(Erased(2, 0, 0));
}

// A device the schemes serve, with its boot area A and reserve R.
struct Area {
    const char* device;
    uint32_t boot, reserve;
};
const Area kAreas[] = {{"X8_512_16", 1024, 32}, {"X8_2048_64", 512, 32}, {"X8_4096_224", 256, 16}};

// Both schemes on every geometry of the table: blocks in place, bad blocks on
// the reserve from the area's top down (listed reserve blocks stepped over),
// the last block below the reserve in place, and nothing programmed from the
// reserve up although the image goes on; the factory marks stay.
TEST_F(VezJobTest, TheBootAreaTakesItsReplacementsFromTheTopOnEveryGeometry) {
    for (const Area& area : kAreas) {
        for (uint32_t id : {kVez, kVezConfig}) {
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
            ASSERT_EQ(SchemeJobTest::Road(runs), "");
            EXPECT_TRUE(Host().SocketFailures().empty());
            EXPECT_EQ(Scheme().NumBlocksProgGet(), data);
            const BlockPlacement moved[MAX_SOCKET_NUM] = {{}, {{5, a - 2}}, {{5, a - 3}, {6, a - 4}}, {{3, a - 1}}};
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
// reserve replaced), 33 fail that socket alone with the count's message only,
// above the area as well as below the reserve (where the reserve runs out
// too), and the other sockets finish.
TEST_F(VezJobTest, NoMapCountsEveryBadBlockOfTheDeviceAgainstTheReserve) {
    Blocks at_limit = Spread(10, 20, 2);  // 10, 12 .. 48
    for (uint32_t b : Spread(600, 12)) at_limit.push_back(b);
    BadBlocks(0, at_limit);
    BadBlocks(1, Spread(600, 33));
    BadBlocks(2, Spread(10, 33));
    Begin(kVez, {{"BB: max allowed", 40}});
    const std::vector<BlockRun> runs = {{0, 50}};
    SetRunImage(runs);
    ASSERT_EQ(SchemeJobTest::Road(runs), "");
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 1, 1u << 2}));
    EXPECT_EQ(EventLines("Too many"), (std::vector<std::string>{"Too many bad blocks in SKT3 (33 bad blks)",
                                                                "Too many bad blocks in SKT2 (33 bad blks)"}));
    BlockPlacement moved;
    for (uint32_t k = 0; k < 20; ++k) moved[10 + 2 * k] = 511 - k;
    ExpectFlash(0, Placement(runs, 480, moved));
    ExpectFlash(3, Placement(runs, 480, {}));
}

// Without the setting ID 169 allows R: 16 bad blocks below the reserve and
// 16 in it fill the reserve exactly; one more fails that socket alone.
TEST_F(VezJobTest, NoMapConfigAllowsTheReserveByDefaultAndFillsItExactly) {
    Blocks full = Spread(20, 16);
    for (uint32_t b : Spread(480, 16, 2)) full.push_back(b);  // 480, 482 .. 510
    Blocks over = full;
    over.push_back(40);
    std::sort(over.begin(), over.end());
    BadBlocks(0, full);
    BadBlocks(1, over);
    Begin(kVezConfig, {{"BB: max allowed", 40}});
    const std::vector<BlockRun> runs = {{16, 24}};
    SetRunImage(runs);
    ASSERT_EQ(SchemeJobTest::Road(runs), "");
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 1}));
    EXPECT_EQ(EventLines("Too many"),
              (std::vector<std::string>{"Too many bad blocks in Boot Storage Area of SKT3 (33 bad blks)"}));
    BlockPlacement moved;
    for (uint32_t k = 0; k < 16; ++k) moved[20 + k] = 511 - 2 * k;  // the good reserve blocks 511, 509 .. 481
    ExpectFlash(0, Placement(runs, 480, moved));
    ExpectFlash(2, Placement(runs, 480, {}));
}

// An allowance above the reserve: the socket the reserve cannot serve fails
// alone and the others finish the whole road.
TEST_F(VezJobTest, ASocketTheReserveCannotServeFailsAloneInTheJob) {
    BadBlocks(0, {7});
    BadBlocks(2, Spread(10, 33));
    Begin(kVezConfig, {{"BB: max allowed", 40}, {kAllowance, 40}});
    const std::vector<BlockRun> runs = {{0, 8}};
    SetRunImage(runs);
    ASSERT_EQ(SchemeJobTest::Road(runs), "");
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 2}));
    EXPECT_EQ(EventLines("Too many"), (std::vector<std::string>{"Too many bad blocks in Device"}));
    ExpectFlash(0, Placement(runs, 480, {{7, 511}}));
    ExpectFlash(3, Placement(runs, 480, {}));
}

class VezTest : public bbtest::SchemeFixture {};

TEST_F(VezTest, NamesAndLifetimes) {
    const std::pair<uint32_t, const char*> schemes[] = {{kVez, "VEZ No Map style"},
                                                        {kVezConfig, "VEZ No Map Config style"}};
    for (const auto& [id, name] : schemes) {
        ASSERT_NE(Construct(id, Geometry::X8LargePage()), nullptr);
        EXPECT_EQ(EventLines("Bad blocking scheme = ").back(), std::string("Bad blocking scheme = ") + name);
        ClearDebug();
        Destroy();
        const auto lines = DebugLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), id == kVez ? "BBMgrVEZ_No_Map: dtor" : "BBMgrVEZ_No_Map_Config: dtor");
        EXPECT_EQ(lines.back(), "BadBlockMgr: dtor");
    }
}

TEST_F(VezTest, GeometriesOutsideTheTableAreRefused) {
    struct Case {
        Geometry geometry;
        uint32_t code;
        const char* message;
    };
    const Case cases[] = {
        {Geometry(), ERR_ADDR_RANGE, "Device with these parameters is not found in table"},  // x16, 1024 words
        {Geometry::X8LargePage().Page(2048, 64).Blocks(1024), 0, nullptr},
        {Geometry::X8LargePage().Pages(128), ERR_ADDR_RANGE, "Device with these parameters is not found in table"},
        {Geometry::X8SmallPage().Blocks(512), ERR_ALG_FAILURE, "The boot area of 1024 blocks exceeds the device."},
    };
    for (uint32_t id : {kVez, kVezConfig})
        for (const Case& c : cases) {
            auto error = ErrorOf([&] { Build(id, c.geometry); });
            if (c.message == nullptr) {
                EXPECT_FALSE(error) << id;
            } else {
                ASSERT_TRUE(error) << id << " " << c.message;
                EXPECT_EQ(error->code, c.code);
                EXPECT_EQ(error->message, c.message);
            }
            Destroy();
        }
}

// 33 bad blocks above the boot area: 127 counts them all against its
// reserve of 32, 169 only those inside the area.
TEST_F(VezTest, TheFixedAllowanceCountsTheWholeDevice) {
    Blocks high;
    for (uint32_t b = 600; b < 633; ++b) high.push_back(b);
    for (uint32_t id : {kVezConfig, kVez}) {  // the host's failure list runs on across both
        Build(id, Geometry::X8LargePage().BadMax(40));
        ReportBadBlocks({{1, high}});
        if (id == kVez) {
            ASSERT_EQ(Host().SocketFailures().size(), 1u);
            EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
            EXPECT_EQ(EventLines("Too many"), (std::vector<std::string>{"Too many bad blocks in SKT3 (33 bad blks)"}));
        } else {
            EXPECT_TRUE(Host().SocketFailures().empty());
        }
        EXPECT_EQ(Translation(1, 0, 3), (Blocks{0, 1, 2}));
        Destroy();
    }
}

// An allowance above the reserve: a socket whose bad blocks the reserve
// cannot take fails alone instead of ending the job.
TEST_F(VezTest, ASocketTheReserveCannotServeFailsAlone) {
    Setting(kAllowance, 40);
    Build(kVezConfig, Geometry::X8LargePage().BadMax(40));
    Blocks many;
    for (uint32_t b = 1; b <= 33; ++b) many.push_back(b);
    EXPECT_FALSE(ReportBadBlocks({{0, {7}}, {2, many}}));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(EventLines("Too many"), (std::vector<std::string>{"Too many bad blocks in Device"}));
    EXPECT_EQ(Translate(7)[0], 511u);
    EXPECT_EQ(Translate(32)[2], 480u);  // the last reserve block still serves the 32nd
}

}  // namespace
