// "TI X-Loader and FFX3.0" (141) in jobs on the simulated programmer: the two
// boot images skip-mapped into their padding, the padding left unprogrammed,
// the FlashFX 3.0 area with its relative, parity-marked map entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FlashFxPages.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;
using flashfxtest::BmpPage;
using flashfxtest::Spare;

constexpr uint32_t kTi = 141;
constexpr uint32_t kBmp = flashfx::kBmp;
// N = 1024 - 165 = 859: data 839 and reserve 20 with odd parity; 65536 main
// words a block keep 0 in 16 bits, parity bit set.
const flashfxtest::Header kHeader = {flashfxtest::OddParity(839, 31), 0x8000, flashfxtest::OddParity(20, 15)};

class TiJobTest : public test::SchemeJobTest {};

TEST_F(TiJobTest, BootImagesInTheirPaddingAndTheFileSystemArea) {
    BadBlocks(1, {10});
    BadBlocks(2, {10, 20});  // two bad blocks in image 1, one padding block
    BadBlocks(3, {53, 200});
    Begin(kTi);
    SetImage(RandomImage(210));
    ASSERT_EQ(Road({{0, 54}, {105, 4}, {165, 2}, {200, 1}, {1004, 2}}), "");

    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "There are too many bad blocks in Image 1 on the device need:1 blocks of padding on DUT2 \n"),
              log.end());
    // Image 1 shifted past block 10 into its padding block 52.
    EXPECT_EQ(Flash(1, 11, 0), ImagePage(10, 0));
    EXPECT_EQ(Flash(1, 52, 63), ImagePage(51, 63));
    EXPECT_EQ(Flash(0, 51, 0), ImagePage(51, 0));
    EXPECT_TRUE(Erased(0, 52, 0));
    // Image 2 shifted past block 53; its padding stays erased.
    EXPECT_EQ(Flash(3, 54, 0), ImagePage(53, 0));
    EXPECT_EQ(Flash(3, 109, 0), ImagePage(108, 0));
    EXPECT_TRUE(Erased(0, 109, 0));
    EXPECT_TRUE(Erased(0, 164, 0));
    // The file system: block 200 on the reserve's first free block, entry 200 - 165 = 35 (three bits: no parity bit).
    EXPECT_EQ(Flash(3, 1021, 0), ImagePage(200, 0));
    EXPECT_EQ(Flash(0, 165, 0), ImagePage(165, 0));
    for (int copy = 0; copy < 2; ++copy) {
        EXPECT_EQ(Flash(0, 1022 + copy, 0), BmpPage(kHeader, {{0, kBmp}, {1, kBmp}}, copy, Spare::kPlain));
        EXPECT_EQ(Flash(3, 1022 + copy, 0), BmpPage(kHeader, {{0, kBmp}, {1, kBmp}, {2, 35}}, copy, Spare::kPlain));
    }
}

class TiSchemeTest : public bbtest::SchemeFixture {};

TEST_F(TiSchemeTest, LayoutSettingsOutOfOrderOrOverlappingAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, uint32_t>> settings;
        const char* message;
    };
    const Case cases[] = {
        {"second image before the first", {{"TI Partition: 2nd Image Start Block", 0}}, "Image 1 followed by 2 then File System"},
        {"first image into the second",
         {{"TI Partition: 2nd Image Start Block", 53}, {"TI Partition: 1st Image Code Size (blocks)", 60}},
         "TI Partition: 1st Image Code Size (blocks) runs into the 2nd image"},
        {"second image into the file system",
         {{"TI Partition: 1st Image Code Size (blocks)", 52}, {"TI Partition: 2nd Image Code Size (blocks)", 120}},
         "TI Partition: 2nd Image Code Size (blocks) runs into the file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, value] : c.settings) Setting(name, value);
        auto error = ErrorOf([&] { Build(kTi); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 553u);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
}

// A bad block in image 1's padding that image 1 never reaches must not stop
// the skip walk from seeing the bad blocks of image 2.
TEST_F(TiSchemeTest, PaddingBadBlocksDoNotHideLaterOnes) {
    Build(kTi);
    ASSERT_FALSE(ReportBadBlocks({{0, {52, 60}}}));
    EXPECT_EQ(Translation(0, 59, 3), (Blocks{59, 61, 62}));
    EXPECT_EQ(Translation(0, 110, 1), Blocks{0});  // padding
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
}

TEST_F(TiSchemeTest, NameAndLifetime) { ExpectNamedLifetime(kTi, "TI X-Loader and FFX3.0", "BBMgr_TI_XL_FFX3: dtor"); }

}  // namespace
