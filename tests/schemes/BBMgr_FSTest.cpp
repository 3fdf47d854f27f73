// "File System style" (11) in jobs on the simulated programmer: the image on
// the low blocks, each bad block on a block of the reserved area at the top,
// and each socket's replacement map in page 0 of block 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;

constexpr uint32_t kFs = 11;
constexpr uint32_t kImageBlocks = 12;
constexpr uint32_t kRbaStart = 1004;  // 1024 blocks, 20 of them reserved

struct Pair {
    uint32_t bad, replacement;
};

class FsJobTest : public test::SchemeJobTest {
protected:
    void Run() {
        Begin(kFs);
        SetImage(RandomImage(kImageBlocks));
        ASSERT_EQ(Road({{0, kImageBlocks}}), "");
    }
    // Page 0 of block 0 as the scheme writes it: image bytes 0-7, the pairs, 0xFF.
    Bytes MapPage(const std::vector<Pair>& pairs, bool high_first = true) {
        Bytes page(PAGE_BYTES, 0xFF);
        const Bytes image = ImagePage(0, 0);
        std::copy_n(image.begin(), 8, page.begin());
        size_t at = 8;
        for (const Pair& p : pairs) {
            for (uint32_t v : {p.bad, p.replacement}) {
                page[at++] = static_cast<uint8_t>(high_first ? v >> 8 : v);
                page[at++] = static_cast<uint8_t>(high_first ? v : v >> 8);
            }
        }
        return page;
    }
    // Every image block on DUT `dut` at its own number or its replacement;
    // blocks beyond the image and unused reserve blocks stay erased.
    void ExpectBlocks(int dut, const std::vector<Pair>& pairs, const Blocks& bad) {
        for (uint32_t l = 0; l < kImageBlocks; ++l) {
            uint32_t p = l;
            for (const Pair& pair : pairs)
                if (pair.bad == l) p = pair.replacement;
            for (uint32_t page : {0u, 1u, 63u}) {
                if (l == 0 && page == 0) continue;
                EXPECT_EQ(Flash(dut, p, page), ImagePage(l, page)) << "DUT " << dut << " logical " << l << " page " << page;
            }
        }
        for (uint32_t p : {kImageBlocks, kImageBlocks + 1, 1003u, 1015u, 1023u}) {
            if (std::find(bad.begin(), bad.end(), p) != bad.end()) continue;
            EXPECT_TRUE(Erased(dut, p, 0)) << "DUT " << dut << " block " << p;
        }
    }
};

TEST_F(FsJobTest, BadBlocksGoToTheLowestGoodReserveBlocksAndEachSocketGetsItsMap) {
    const Blocks bad[MAX_SOCKET_NUM] = {{}, {5, 1021}, {5, 1004, 1005}, {3, 9}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
    Run();
    EXPECT_TRUE(Host().SocketFailures().empty());
    const std::vector<Pair> pairs[MAX_SOCKET_NUM] = {
        {}, {{5, 1004}, {1021, 1005}}, {{5, 1006}, {1004, 1007}, {1005, 1008}}, {{3, 1004}, {9, 1005}}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        EXPECT_EQ(Flash(dut, 0, 0), MapPage(pairs[dut])) << "DUT " << dut;
        ExpectBlocks(dut, pairs[dut], bad[dut]);
    }
    // The factory bad blocks keep their marks: nothing was programmed there.
    EXPECT_EQ(Flash(2, 5, 0)[MAIN_BYTES], 0x00);
}

TEST_F(FsJobTest, MapWordsFollowTheImageByteOrder) {
    BadBlocks(1, {10, 0x105});
    Begin(kFs);
    Host().SetByteOrderLowFirst(true);
    SetImage(RandomImage(kImageBlocks));
    ASSERT_EQ(Road({{0, kImageBlocks}}), "");
    EXPECT_EQ(Flash(1, 0, 0), MapPage({{10, kRbaStart}, {0x105, kRbaStart + 1}}, false));
    EXPECT_EQ(Flash(1, 0, 0)[12], 0x05);  // 0x0105 low byte first
    EXPECT_EQ(Flash(1, kRbaStart, 7), ImagePage(10, 7));
}

TEST_F(FsJobTest, OneSocketOverTheLimitFailsAloneWithTheBaseMessage) {
    Blocks too_many;
    for (uint32_t b = 100; b < 121; ++b) too_many.push_back(b);  // 21 bad blocks, 20 allowed
    BadBlocks(0, too_many);
    Blocks at_limit(too_many.begin(), too_many.end() - 1);
    at_limit[0] = 4;
    BadBlocks(3, at_limit);
    Run();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u);
    EXPECT_TRUE(Host().SocketFailed(4));
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "To many bad blocks on Skt4, need:22 blocks"), log.end());
    // The socket at the limit: block 4 on the first reserve block, the other 19 after it.
    EXPECT_EQ(Flash(3, kRbaStart, 0), ImagePage(4, 0));
    std::vector<Pair> pairs{{4, kRbaStart}};
    for (uint32_t k = 1; k < 20; ++k) pairs.push_back({100 + k, kRbaStart + k});
    EXPECT_EQ(Flash(3, 0, 0), MapPage(pairs));
    EXPECT_EQ(Flash(2, 4, 0), ImagePage(4, 0));
}

TEST_F(FsJobTest, ABadBlockZeroFailsTheSocketTwice) {
    BadBlocks(2, {0, 6});
    Run();
    const auto& failures = Host().SocketFailures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].mask, 1u << 2);
    EXPECT_EQ(failures[1].mask, 1u << 2);
    EXPECT_EQ(failures[1].data, 0);
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Block 0 is bad on Skt2"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Block 0 for map table is bad on DUT3."), log.end());
    EXPECT_EQ(Flash(1, 0, 0), MapPage({}));
    EXPECT_EQ(Flash(1, 6, 0), ImagePage(6, 0));
}

// An x8 device: the map's values low byte first, whatever the image's word order.
class FsX8JobTest : public test::SchemeJobTest {
protected:
    FsX8JobTest() { UseDevice("X8_2048_64"); }
};

TEST_F(FsX8JobTest, TheWholeRoadWithLowByteFirstMaps) {
    BadBlocks(2, {0x105, 6});
    Begin(kFs);
    SetImage(DeviceImage(kImageBlocks));
    ASSERT_EQ(Road({{0, kImageBlocks}}), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    Bytes expected(PageBytes(), 0xFF);
    std::copy_n(Image().begin(), 8, expected.begin());
    const uint8_t entries[] = {0x06, 0x00, 0xEC, 0x03, 0x05, 0x01, 0xED, 0x03};  // 6 -> 1004, 0x105 -> 1005
    std::copy(std::begin(entries), std::end(entries), expected.begin() + 8);
    EXPECT_EQ(Flash(2, 0, 0), expected);
    EXPECT_EQ(Flash(2, kRbaStart, 3), Bytes(Image().begin() + At(6, 3), Image().begin() + At(6, 4)));
}

class FsSchemeTest : public bbtest::SchemeFixture {};

TEST_F(FsSchemeTest, LayoutsThatCannotBeBuiltAreRefused) {
    struct Case {
        const char* name;
        bbtest::Geometry geometry;
        uint32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"reserve of the whole device", bbtest::Geometry().BadMax(1024), 553, "UBA start block is in RBA area."},
        {"image larger than the device", bbtest::Geometry().Blocks(64).ImageBlocks(65), 553,
         "Image blks exceed device blks"},
    };
    for (const Case& c : cases) {
        auto error = ErrorOf([&] { Build(kFs, c.geometry); });
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, c.code) << c.name;
        EXPECT_EQ(error->message, c.message) << c.name;
        Destroy();
    }
}

TEST_F(FsSchemeTest, AnImageIntoTheReserveIsTooLarge) {
    SetImage(std::vector<uint8_t>(size_t{1005} * Geo().BlockBytes(), 0xFF));
    auto error = ErrorOf([&] { Build(kFs); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 41u);
}

TEST_F(FsSchemeTest, ReadingBackSeesTheDevicesPagesAtTheirImagePlaces) {
    Build(kFs);
    ASSERT_FALSE(ReportBadBlocks({{1, {5}}}));
    ImagePageInfo window = Window(0, 4);
    uint8_t* read = nullptr;
    Scheme()->PageDataGetRead(0, 0, read, window);
    EXPECT_EQ(read, window.beg_data_p);
    std::vector<uint8_t> map = ImagePage(0, 0);
    std::fill(map.begin() + 8, map.end(), 0xFF);
    const uint8_t entry[] = {0x00, 0x05, 0x03, 0xEC};  // 5 -> 1004, high byte first
    std::copy(std::begin(entry), std::end(entry), map.begin() + 8);
    EXPECT_EQ(PageBytes(1, 0, 0), map);
    EXPECT_EQ(Translate(5), (Blocks{5, 1004, 5, 5}));
}

TEST_F(FsSchemeTest, NameAndLifetime) { ExpectNamedLifetime(kFs, "File System style", "BBMgrFS: dtor"); }

}  // namespace
