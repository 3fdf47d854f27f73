// "Qualcomm MSM6100 EFS style" (ID 9): the boot/code partition from block 0,
// the FS area from the device FS start, the padding between them, and the
// refusal of FS areas that would run past the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;

constexpr uint32_t UNMAPPED = 0xFFFFFFFF;


class EfsTest : public bbtest::SchemeFixture {
protected:
    void Efs(uint32_t dev_start, uint32_t img_start, uint32_t boot_size) {
        Setting("EFS: Device Start block", dev_start);
        Setting("EFS: Image Start block", img_start);
        Setting("EFS: Boot/Code Partition Size", boot_size);
    }
    // Program-list blocks below `end` that are switched off.
    Blocks OffBelow(uint32_t end) {
        Blocks off;
        for (uint32_t b = 0; b < end; ++b)
            if (!Host().BlockEnabled(BLOCK_PROGRAM, b)) off.push_back(b);
        return off;
    }
    // No DUT has an entry at or beyond the device.
    void ExpectNothingBeyondTheDevice() {
        for (uint32_t l = 0; l < Geo().blocks; ++l)
            for (uint32_t p : Translate(l)) ASSERT_TRUE(p < Geo().blocks || p == UNMAPPED) << l << " -> " << p;
    }
};

TEST_F(EfsTest, DefaultsOnA2048BlockDevice) {
    Build(9, Geometry().Blocks(2048));  // FS starts 1023, boot/code 900
    auto* efs = Scheme();
    EXPECT_EQ(efs->NumBlocksProgGet(), 2028u);
    EXPECT_EQ(OffBelow(2048), Range(900, 1022));
    EXPECT_EQ(Host().BlockEnableCommits(), 0);
    ASSERT_FALSE(ReportBadBlocks({}));
    EXPECT_EQ(Translate(1023)[0], 1023u);
    EXPECT_EQ(Translate(2027)[0], 2027u);
    EXPECT_EQ(Translate(899)[0], 899u);
    // Gap blocks and blocks past the last mapped one take the entry below the FS start: none.
    EXPECT_EQ(Translate(950)[0], UNMAPPED);
    EXPECT_EQ(Translate(2028)[0], UNMAPPED);
    EXPECT_EQ(ProgrammedBlocks(0), Range(0, 899) + Range(1023, 2027));
}

TEST_F(EfsTest, FsAreaMovesUpToTheDeviceStart) {
    Efs(1000, 950, 900);  // padding 100
    Build(9, Geometry().Blocks(2048).ImageBlocks(1990));
    EXPECT_EQ(OffBelow(2048), Range(900, 949));
    ASSERT_FALSE(ReportBadBlocks({{1, {3, 4, 1001}}}));
    EXPECT_EQ(Translate(950), (Blocks{1000, 1000, 1000, 1000}));
    EXPECT_EQ(Translate(920), (Blocks{UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED}));
    EXPECT_EQ(Translation(1, 950, 3), (Blocks{1000, 1002, 1003}));
    EXPECT_EQ(Translation(0, 1987, 3), (Blocks{2037, 2038, 2039}));
    EXPECT_EQ(Translate(1989)[1], 2040u);
    ExpectNothingBeyondTheDevice();
}

TEST_F(EfsTest, BootPartitionSkipsItsBadBlocks) {
    Build(9);
    ASSERT_FALSE(ReportBadBlocks({{2, {3, 4}}}));
    EXPECT_EQ(Translation(2, 2, 2), (Blocks{2, 5}));
    EXPECT_EQ(Translate(899)[2], 901u);
    EXPECT_EQ(Translate(899)[0], 899u);
}

struct SocketCase {
    const char* name;
    Blocks bad;
    const char* line;
};

TEST_F(EfsTest, SocketRulesFailOneSocket) {
    Setting("EFS: Device Start block", 1000);
    Setting("EFS: Image Start block", 1000);
    const SocketCase cases[] = {
        {"101 bad blocks below the FS start", Range(100, 200),
         "There are too many bad blocks before the FS start on the device need:100 blocks of padding on DUT3 \n"},
        {"100 bad blocks below the FS start", Range(100, 199), nullptr},
        {"the FS start block", {1000}, "Device FS Start block is bad on DUT 3."},
    };
    for (const SocketCase& c : cases) {
        Build(9, Geometry().Blocks(2048).BadMax(200));
        const size_t failures = SocketFailures().size();
        EXPECT_FALSE(ReportBadBlocks({{1, c.bad}})) << c.name;
        if (c.line == nullptr) {
            EXPECT_EQ(SocketFailures().size(), failures) << c.name;
            continue;
        }
        ASSERT_EQ(SocketFailures().size(), failures + 1) << c.name;
        EXPECT_EQ(SocketFailures().back().mask, 1u << 1);
        EXPECT_EQ(SocketFailures().back().op, AlgorithmTypes::READ);
        EXPECT_EQ(EventLog().back(), c.line) << c.name;
    }
}

TEST_F(EfsTest, SettingsThatCannotBeLaidOutAreRefused) {
    struct Case {
        const char* name;
        Geometry geometry;
        uint32_t dev_start, img_start, boot_size;
        std::string message;
    };
    const Case cases[] = {
        {"device start below image start", Geometry(), 900, 950, 900, "Device FS start is less than the Image FS start."},
        {"boot partition into the FS area", Geometry(), 1023, 950, 960, "Boot/Code Partition Size exceeds the Image FS start."},
        {"FS area past the device end", Geometry(), 1000, 950, 900,
         "Image FS area does not fit on the device: 54 blocks from Device FS start 1000, device has 1024 blocks."},
        {"FS area past the device end, 2048 blocks", Geometry().Blocks(2048), 1000, 950, 900,
         "Image FS area does not fit on the device: 1078 blocks from Device FS start 1000, device has 2048 blocks."},
    };
    for (const Case& c : cases) {
        Efs(c.dev_start, c.img_start, c.boot_size);
        const size_t changes = Host().UncommittedBlockChanges();
        auto error = ErrorOf([&] { Build(9, c.geometry); });
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE) << c.name;
        EXPECT_EQ(error->message, c.message) << c.name;
        EXPECT_EQ(Host().UncommittedBlockChanges(), changes) << c.name;
    }
}

TEST_F(EfsTest, FsAreaThatFitsOnlyWithoutBadBlocksFailsThatSocket) {
    // 20 FS blocks from device block 1000 of 1024: four bad blocks fit, five do not.
    Efs(1000, 950, 900);
    Build(9, Geometry().ImageBlocks(970));
    ASSERT_FALSE(ReportBadBlocks({{0, Range(1001, 1005)}, {2, Range(1001, 1004)}}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 0);
    EXPECT_EQ(EventLines("There are too many"),
              (std::vector<std::string>{"There are too many bad blocks in the FS area on the device need:20 good blocks "
                                        "from block 1000 on DUT4 \n"}));
    EXPECT_EQ(Translate(969)[2], 1023u);
    EXPECT_EQ(Translate(969)[1], 1019u);
    ExpectNothingBeyondTheDevice();
}

TEST_F(EfsTest, DefaultsOnASmallDeviceStayInsideTheMaps) {
    // The default layout names blocks beyond a 512-block device.
    Build(9, Geometry().Blocks(512));
    EXPECT_EQ(OffBelow(512), Blocks{});
    ASSERT_FALSE(ReportBadBlocks({{3, {7}}}));
    EXPECT_EQ(Translate(491)[3], 492u);
    ExpectNothingBeyondTheDevice();
    EXPECT_EQ(Translate(5000), (Blocks{UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED}));
}

TEST_F(EfsTest, DestructorLineAndHeap) {
    const size_t before = Host().LiveAllocations();
    Build(9);
    EXPECT_EQ(Host().LiveAllocations(), before + 4);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_QualcommEFS: dtor", "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor",
                                                      "BadBlockMgr: dtor"}));
}

}  // namespace
