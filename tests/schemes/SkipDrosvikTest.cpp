// "Skip Drosvik" (39): skip translation, the list page of block 0 page 15 on
// each socket with its CRC, the early-bad-block rule, and the geometries it
// refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/Crc32Msb.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Slice;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kDrosvik = 39;

class SkipDrosvikTest : public bbtest::SchemeFixture {};

TEST_F(SkipDrosvikTest, SkipsBadBlocksPerSocket) {
    Build(kDrosvik, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{2, {10, 11, 13}}}));
    EXPECT_EQ(Translation(2, 9, 4), (Blocks{9, 12, 14, 15}));
    EXPECT_EQ(Translation(0, 9, 4), (Blocks{9, 10, 11, 12}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1004u);
    EXPECT_EQ(Scheme()->GetBadBlockMarkOffset(), 0u);
    Blocks low;
    for (uint32_t b = 100; b < 120; ++b) low.push_back(b);
    ReportBadBlocks({{3, low}});
    EXPECT_EQ(Translate(1003)[3], 1023u);
    auto error = ErrorOf([&] { Translate(1004); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
}

TEST_F(SkipDrosvikTest, ListPageOfEachSocketOnLargePages) {
    Build(kDrosvik, Geometry::X8LargePage());
    ReportBadBlocks({{1, {5, 700}}});
    for (int dut : {0, 1}) {
        const Bytes page = PageBytes(dut, 0, 15);
        ASSERT_EQ(page.size(), 2112u);
        const bool listed = dut == 1;
        EXPECT_EQ(Slice(page, 0, 4), (Bytes{0xCE, 0xFA, 0xAD, 0xBA}));
        const Bytes body = listed ? Bytes{0x02, 0, 0, 0, 0x05, 0, 0, 0, 0xBC, 0x02, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA}
                                  : Bytes{0x00, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA};
        EXPECT_EQ(Slice(page, 4, body.size()), body) << dut;
        EXPECT_EQ(Slice(page, 4 + body.size(), 2048 - 4 - body.size()), Bytes(2048 - 4 - body.size(), 0xFF));
        // Spare byte 0 keeps the factory mark; the CRC follows it.
        EXPECT_EQ(page[2048], 0xFF);
        const Bytes crc = listed ? Bytes{0xEF, 0xB2, 0x0F, 0xAB} : Bytes{0xA0, 0x25, 0x62, 0xC5};
        EXPECT_EQ(Slice(page, 2049, 4), crc) << dut;
        EXPECT_EQ(Slice(page, 2053, 59), Bytes(59, 0xFF));
    }
    // The other pages of block 0 are the image's.
    EXPECT_EQ(PageBytes(1, 0, 14), ImagePage(0, 14));
    EXPECT_EQ(PageBytes(1, 1, 15), ImagePage(1, 15));
}

TEST_F(SkipDrosvikTest, SmallPagesCarryTheCrcFromSpareByteZero) {
    Build(kDrosvik, Geometry::X8SmallPage());
    ReportBadBlocks({});
    EXPECT_EQ(Scheme()->GetBadBlockMarkOffset(), 5u);
    const Bytes page = PageBytes(3, 0, 15);
    ASSERT_EQ(page.size(), 528u);
    // CRC of CE FA AD BA 00 00 00 00 AF DE FE CA and 500 bytes of 0xFF.
    Bytes main(512, 0xFF);
    const Bytes head = {0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA};
    std::copy(head.begin(), head.end(), main.begin());
    EXPECT_EQ(Slice(page, 0, 512), main);
    const uint32_t crc = calc_crc(main.data(), 512);
    EXPECT_EQ(Slice(page, 512, 4), (Bytes{static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                           static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)}));
    EXPECT_EQ(Slice(page, 516, 12), Bytes(12, 0xFF));
}

TEST_F(SkipDrosvikTest, ThreeEarlyBadBlocksFailTheSocketOnce) {
    Build(kDrosvik, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{0, {1, 3}}, {1, {1, 2, 3}}, {2, {1, 2, 3}}, {3, {0}}}));
    EXPECT_EQ(EventLines("Too many early"),
              (std::vector<std::string>{"Too many early bad blocks on Skt3", "Too many early bad blocks on Skt2"}));
    EXPECT_EQ(EventLines("Block 0"), (std::vector<std::string>{"Block 0 is bad on Skt1"}));
    ASSERT_EQ(SocketFailures().size(), 3u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(SocketFailures()[1].mask, 1u << 1);
    EXPECT_EQ(SocketFailures()[2].mask, 1u << 2);
}

TEST_F(SkipDrosvikTest, NoSocketLeftEndsThePowerUp) {
    Build(kDrosvik, Geometry::X8LargePage());
    EXPECT_TRUE(ReportBadBlocks({{0, {1, 2, 3}}, {1, {1, 2, 3}}, {2, {1, 2, 3}}, {3, {1, 2, 3}}}));
}

TEST_F(SkipDrosvikTest, RefusesSixteenBitDevicesAndPagesTooSmallForTheList) {
    struct Case {
        Geometry geometry;
        const char* message;
    };
    const Case cases[] = {
        {Geometry::BuildDevice(), "Skip Drosvik supports 8-bit devices only"},
        {Geometry::X8SmallPage().BadMax(126), "Skip Drosvik list page does not fit the device's page"},
        {Geometry::X8LargePage().Pages(8), "Skip Drosvik list page does not fit the device's page"},
    };
    for (const Case& c : cases) {
        auto error = ErrorOf([&] { Build(kDrosvik, c.geometry); });
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.message);
    }
    // 125 entries just fit a 512-byte main area.
    EXPECT_TRUE(Build(kDrosvik, Geometry::X8SmallPage().BadMax(125)));
}

TEST_F(SkipDrosvikTest, DestructorReturnsTheListPages) {
    Build(kDrosvik, Geometry::X8LargePage());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_Skip_Drosvik: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

}  // namespace
