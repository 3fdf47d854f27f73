// "VEZ No Map style" (127) and "VEZ No Map Config style" (169): only the boot
// area is programmed, each bad block below its reserve replaced by a good
// reserve block counted down from the area's top, nothing of it written.
#include <gtest/gtest.h>

#include <string>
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

class VezTest : public bbtest::SchemeFixture {};

TEST_F(VezTest, GeometriesOutsideTheTableAreRefused) {
    struct Case {
        Geometry geometry;
        uint32_t code;
        const char* message;
    };
    const Case cases[] = {
        {Geometry(), ERR_ADDR_RANGE, "Device with these parameters is not found in table"},  // x16, 1024 words
        {Geometry::X8LargePage().Page(2048, 64).Blocks(1024), 0, nullptr},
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
