// "RBAQGN14" (277): user blocks from physical block 1, replacements from the
// reserve at 960 upward taken top down, and the coded table in block 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReserveRoadJob.h"
#include "ecc/ReedSolomonChunk528.h"
#include "support/SchemeFixture.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kQgn14 = 277;
constexpr uint32_t kImageBlocks = 12;
constexpr uint32_t kTableBlock = 959;

// A page of four chunks: `table` in the data parts, zeros behind, each
// chunk's spare six bytes 0xFF and its parity.
Bytes ChunkPage(const Bytes& table) {
    Bytes page(test::SchemeJobTest::PAGE_BYTES, 0x00);
    for (uint32_t c = 0; c < 4; ++c) {
        uint8_t* chunk = page.data() + 528 * c;
        for (uint32_t j = 0; j < 512 && 512 * c + j < table.size(); ++j) chunk[j] = table[512 * c + j];
        std::fill(chunk + 512, chunk + 528, 0xFF);
        ReedSolomonChunkParity(chunk, chunk + 512);
    }
    return page;
}

Bytes Table(uint32_t count, uint32_t next, const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    Bytes t;
    auto put = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b) t.push_back(static_cast<uint8_t>(v >> (8 * b)));
    };
    put(0x8192A5A6);
    put(count);
    put(next);
    for (const auto& [bad, repl] : entries) {
        put(bad);
        put(repl);
    }
    return t;
}

class Qgn14JobTest : public test::ReserveRoadJobTest {
protected:
    void Road() {
        // The fourth chunk's data lie over the mark word of the generated pages.
        Begin(kQgn14, {{"Check BB Marker In DataFile", 0}});
        SetImage(RandomImage(kImageBlocks));
        ReserveRoadJobTest::Road({{0, kImageBlocks}, {kTableBlock, 1}});
    }
    void ExpectTable(int dut, const Bytes& table) {
        EXPECT_EQ(Flash(dut, 0, 0), ChunkPage(table)) << "DUT " << dut;
        const Bytes filler = ChunkPage({});
        for (uint32_t p : {1u, 2u, PAGES - 1}) EXPECT_EQ(Flash(dut, 0, p), filler) << "DUT " << dut << " page " << p;
    }
};

TEST_F(Qgn14JobTest, ImageFromBlockOneAndTheTableInBlockZero) {
    BadBlocks(1, {5, 1023});  // 1023 is stepped over and counted
    BadBlocks(2, {0});        // the table block: this socket fails alone
    BadBlocks(3, {300, 961});
    Road();
    ExpectTable(0, Table(0, 1023, {}));
    for (uint32_t l = 0; l < kImageBlocks; ++l) ExpectImageBlock(0, l, l + 1);
    EXPECT_TRUE(Erased(0, kImageBlocks + 1, 0));
    EXPECT_TRUE(Erased(0, 960, 0));
    EXPECT_TRUE(Erased(0, 1023, 0));

    ExpectTable(1, Table(2, 1021, {{5, 1022}}));
    ExpectImageBlock(1, 4, 1022);
    ExpectImageBlock(1, 5, 6);

    ExpectTable(3, Table(1, 1022, {{300, 1023}}));

    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 2}));
    EXPECT_EQ(EventLines("0 block"), (std::vector<std::string>{"0 block is bad block on DUT2 \n"}));
    EXPECT_TRUE(Erased(2, 0, 2));
    EXPECT_TRUE(Erased(2, 1, 0));

    // Read gives the image back at its logical positions.
    EXPECT_EQ(ReadBack(), Image());
}

TEST_F(Qgn14JobTest, TwentyBadBlocksPassAndOneMoreFailsAlone) {
    Blocks twenty, twenty_one;
    for (uint32_t b = 2; b < 22; ++b) twenty.push_back(b);
    twenty_one = twenty;
    twenty_one.push_back(30);
    BadBlocks(0, twenty);
    BadBlocks(3, twenty_one);
    Road();
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (uint32_t k = 0; k < 20; ++k) entries.push_back({2 + k, 1023 - k});
    ExpectTable(0, Table(20, 1003, entries));
    ExpectImageBlock(0, 1, 1023);
    ExpectImageBlock(0, 0, 1);
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 3}));
    EXPECT_EQ(EventLines("To many"), (std::vector<std::string>{"To many bad blocks on Skt1, need:22 blocks"}));
    ExpectTable(1, Table(0, 1023, {}));
}

class Qgn14Test : public bbtest::SchemeFixture {};

TEST_F(Qgn14Test, LogicalBlocksSitOneAboveTheTableBlock) {
    Build(kQgn14);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 960u);
    const Blocks list = ProgramList();
    EXPECT_EQ(list.back(), kTableBlock);
    ReportBadBlocks({});
    EXPECT_EQ(Translation(0, 0, 3), (Blocks{1, 2, 3}));
    EXPECT_EQ(Translate(958), (Blocks{959, 959, 959, 959}));
    EXPECT_EQ(Translate(kTableBlock), (Blocks{0, 0, 0, 0}));
    auto error = ErrorOf([&] { Translate(960); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
}

TEST_F(Qgn14Test, DevicesTheLayoutDoesNotFitAreRefused) {
    struct Case {
        Geometry geometry;
        const char* message;
    };
    const Case cases[] = {
        {Geometry().Blocks(960), "RBAQGN14 needs a device of more than 960 blocks."},
        {Geometry().Blocks(1024).ImageBlocks(1025), "Image blks exceed device blks"},
        {Geometry::X8LargePage().Page(2048, 32), "RBAQGN14 needs 16 spare bytes per 512 main bytes."},
        {Geometry::X8SmallPage().Blocks(4096).BadMax(100), "RBAQGN14 bad block table does not fit into one page."},
    };
    for (const Case& c : cases) {
        auto error = ErrorOf([&] { Build(kQgn14, c.geometry); });
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
}

TEST_F(Qgn14Test, PrintsItsLifeAndLayout) {
    ExpectNamedLifetime(kQgn14, "RBAQGN14", "BBMgrRBAQGN14: dtor");
    Build(kQgn14);
    EXPECT_EQ(EventLines("Device Total"), (std::vector<std::string>{"Device Total Blocks=1024, Reserved Area Blocks = 64"}));
    EXPECT_EQ(EventLines("User Block"), (std::vector<std::string>{"User Block Start=1"}));
}

}  // namespace
