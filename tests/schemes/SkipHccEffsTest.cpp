// "Skip HCC EFFS" (166): skip translation and the EFFS list page in the last
// page of block 0 on each socket: magic, CRC, list, parity word and spare magic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Slice;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kHccEffs = 166;

class SkipHccEffsTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<Geometry> {};

// The layout is in bytes: an 8-bit large page and this build's 16-bit page hold the same bytes.
INSTANTIATE_TEST_SUITE_P(Pages, SkipHccEffsTest, ::testing::Values(Geometry::X8LargePage(), Geometry::BuildDevice()),
                         [](const ::testing::TestParamInfo<Geometry>& info) { return "X" + std::to_string(info.param.bus_width); });

TEST_P(SkipHccEffsTest, ListPageOfEachSocket) {
    Build(kHccEffs, GetParam());
    EXPECT_FALSE(ReportBadBlocks({{1, {5, 700}}}));
    struct Expect {
        int dut;
        Bytes list;   // bytes 8 on
        Bytes crc;    // bytes 4-7
        Bytes parity; // bytes 2052-2055
    };
    const Expect cases[] = {
        {0, {0x00, 0x00}, {0x7C, 0x8C, 0x68, 0x81}, {0xD9, 0xFF, 0x26, 0x00}},
        {1, {0x02, 0x00, 0x05, 0x00, 0xBC, 0x02}, {0x85, 0x09, 0x3E, 0x2E}, {0xB9, 0xFF, 0x46, 0x00}},
    };
    for (const Expect& c : cases) {
        const Bytes page = PageBytes(c.dut, 0, 63);
        ASSERT_EQ(page.size(), 2112u);
        EXPECT_EQ(Slice(page, 0, 4), (Bytes{0x42, 0x23, 0x1A, 0xBB})) << c.dut;
        EXPECT_EQ(Slice(page, 4, 4), c.crc) << c.dut;
        EXPECT_EQ(Slice(page, 8, c.list.size()), c.list) << c.dut;
        EXPECT_EQ(Slice(page, 8 + c.list.size(), 2040 - c.list.size()), Bytes(2040 - c.list.size(), 0xFF)) << c.dut;
        EXPECT_EQ(Slice(page, 2048, 4), Bytes(4, 0xFF)) << c.dut;
        EXPECT_EQ(Slice(page, 2052, 4), c.parity) << c.dut;
        EXPECT_EQ(Slice(page, 2056, 4), (Bytes{0x53, 0x74, 0x98, 0x78})) << c.dut;
        EXPECT_EQ(Slice(page, 2060, 52), Bytes(52, 0xFF)) << c.dut;
    }
}

TEST_P(SkipHccEffsTest, OtherPagesComeFromTheSkippedImage) {
    Build(kHccEffs, GetParam());
    ReportBadBlocks({{2, {10, 11, 13}}});
    EXPECT_EQ(Translation(2, 9, 4), (Blocks{9, 12, 14, 15}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(PageBytes(2, 0, 62), ImagePage(0, 62));
    EXPECT_EQ(PageBytes(2, 1, 63), ImagePage(1, 63));
}

TEST_P(SkipHccEffsTest, SocketsFailedByTheRulesStillGetTheirPage) {
    Build(kHccEffs, GetParam());
    EXPECT_FALSE(ReportBadBlocks({{3, {0, 9}}}));
    EXPECT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(Slice(PageBytes(3, 0, 63), 8, 6), (Bytes{0x02, 0x00, 0x00, 0x00, 0x09, 0x00}));
}

TEST_F(SkipHccEffsTest, RefusesPagesWithoutA2048ByteMainArea) {
    for (const Geometry& g : {Geometry::X8SmallPage(), Geometry().Page(2048, 64), Geometry::X8LargePage().BadMax(1020)}) {
        auto error = ErrorOf([&] { Build(kHccEffs, g); });
        ASSERT_TRUE(error) << g.main_words;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Skip HCC EFFS list page needs a 2048-byte main area");
    }
}

TEST_F(SkipHccEffsTest, DestructorReturnsTheListPages) {
    Build(kHccEffs, Geometry::X8LargePage());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_Skip_HCC_EFFS: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

}  // namespace
