// "TESSARK" (218): user blocks in place, each bad one replaced from the
// reserve below the last two blocks (top down), and each socket's table in
// page 0 of both of the last two blocks with its Hamming code in the spare.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReserveRoadJob.h"
#include "support/SchemeFixture.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kTessark = 218;
constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;
constexpr uint32_t kImageBlocks = 12;

// The Hamming code as defined bit by bit: line parities over the byte
// addresses as they stand in the sector (pairs per address bit, clear first),
// column parities over the bit positions, every bit inverted.
Bytes ReferenceCode(const uint8_t* sector) {
    uint32_t lp[18] = {};
    uint32_t cp[6] = {};
    for (uint32_t a = 0; a < 512; ++a) {
        for (uint32_t bit = 0; bit < 8; ++bit) {
            if (!(sector[a] >> bit & 1)) continue;
            for (uint32_t k = 0; k < 9; ++k) lp[2 * k + (a >> k & 1)] ^= 1;
            for (uint32_t c = 0; c < 3; ++c) cp[2 * c + (bit >> c & 1)] ^= 1;
        }
    }
    Bytes code(3, 0);
    for (uint32_t j = 0; j < 8; ++j) {
        code[0] |= static_cast<uint8_t>(lp[j] << j);
        code[1] |= static_cast<uint8_t>(lp[8 + j] << j);
    }
    code[2] = static_cast<uint8_t>(lp[16] | lp[17] << 1);
    for (uint32_t c = 0; c < 6; ++c) code[2] |= static_cast<uint8_t>(cp[c] << (2 + c));
    for (auto& b : code) b = static_cast<uint8_t>(~b);
    return code;
}

// The table page a socket should carry: header, entries, 0xFF, and the code.
Bytes TablePage(uint16_t count, const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
    Bytes page(test::SchemeJobTest::PAGE_BYTES, 0xFF);
    page[0] = 0x81;
    page[1] = 0x7E;
    page[2] = static_cast<uint8_t>(count);
    page[3] = static_cast<uint8_t>(count >> 8);
    size_t at = 4;
    for (const auto& [bad, repl] : entries) {
        for (uint16_t v : {bad, repl}) {
            page[at++] = static_cast<uint8_t>(v);
            page[at++] = static_cast<uint8_t>(v >> 8);
        }
    }
    const Bytes code = ReferenceCode(page.data());
    std::copy(code.begin(), code.end(), page.begin() + kMain + 6);
    return page;
}

class TessarkJobTest : public test::ReserveRoadJobTest {
protected:
    // The image covers the first blocks; the host also hands over the two table blocks.
    void Road() {
        Begin(kTessark);
        SetImage(RandomImage(kImageBlocks));
        ReserveRoadJobTest::Road({{0, kImageBlocks}, {DEV_BLOCKS - 2, 2}});
    }
    void ExpectTable(int dut, const Bytes& page) {
        for (uint32_t b : {DEV_BLOCKS - 2, DEV_BLOCKS - 1}) {
            EXPECT_EQ(Flash(dut, b, 0), page) << "DUT " << dut << " block " << b;
            EXPECT_TRUE(Erased(dut, b, 1));
        }
    }
};

TEST_F(TessarkJobTest, EachSocketGetsItsReplacementsAndItsTable) {
    BadBlocks(1, {5, 9});
    BadBlocks(2, {5, 1021});  // a reserve block is stepped over and counted
    BadBlocks(3, {3, 1022});  // a table block bad: this socket alone fails
    Road();
    ExpectTable(0, TablePage(0, {}));
    for (uint32_t b = 0; b < kImageBlocks; ++b) ExpectImageBlock(0, b, b);
    EXPECT_TRUE(Erased(0, kImageBlocks, 0));
    for (uint32_t b = 1002; b < 1022; ++b) EXPECT_TRUE(Erased(0, b, 0)) << b;

    ExpectTable(1, TablePage(2, {{5, 1021}, {9, 1020}}));
    ExpectImageBlock(1, 5, 1021);
    ExpectImageBlock(1, 9, 1020);
    ExpectImageBlock(1, 6, 6);
    EXPECT_TRUE(Erased(1, 1019, 0));

    // The unreplaced reserve block keeps its own number in the table.
    ExpectTable(2, TablePage(2, {{5, 1020}, {1021, 1021}}));
    ExpectImageBlock(2, 5, 1020);

    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(EventLines("Not enough blocks"),
              (std::vector<std::string>{"Not enough blocks for bad block table area 1022 on DUT1 \n"}));
    EXPECT_TRUE(Erased(3, 3, 2));
    EXPECT_TRUE(Erased(3, 1021, 0));

    // Read brings back the image at the logical positions.
    EXPECT_EQ(ReadBack(), Image());
}

TEST_F(TessarkJobTest, TheWholeReserveServesTheMostBadBlocks) {
    Blocks twenty;
    for (uint32_t b = 10; b < 30; ++b) twenty.push_back(b);
    Blocks twenty_one = twenty;
    twenty_one.push_back(40);
    BadBlocks(0, twenty);
    BadBlocks(1, twenty_one);
    Road();
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    for (uint32_t k = 0; k < 20; ++k) entries.push_back({static_cast<uint16_t>(10 + k), static_cast<uint16_t>(1021 - k)});
    ExpectTable(0, TablePage(20, entries));
    // The last bad block takes the first reserve block, not block 0.
    for (uint32_t b = 10; b < 12; ++b) ExpectImageBlock(0, b, 1021 - (b - 10));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_EQ(EventLines("To many"), (std::vector<std::string>{"To many bad blocks on Skt3, need:22 blocks"}));
    ExpectImageBlock(2, 11, 11);
}

TEST_F(TessarkJobTest, TheLastBadBlockOfAFullReserveTakesItsFirstBlock) {
    Blocks bad;
    for (uint32_t b = 1; b <= 20; ++b) bad.push_back(b * 2);
    BadBlocks(2, bad);
    Begin(kTessark);
    SetImage(RandomImage(44));
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK);
    ASSERT_EQ(EraseProgramVerify({{0, 44}, {DEV_BLOCKS - 2, 2}}), ALG_OK) << LastErrorText();
    ExpectImageBlock(2, 40, 1002);
    EXPECT_TRUE(Host().SocketFailures().empty());
}

class TessarkTest : public bbtest::SchemeFixture {};

TEST_F(TessarkTest, TheLayoutFollowsTheDeviceSize) {
    struct Case {
        uint32_t blocks, rba_first, table;
    };
    for (const Case c : {Case{1024, 1002, 1022}, Case{2048, 2006, 2046}, Case{4096, 4014, 4094}}) {
        Build(kTessark, Geometry::X8LargePage().Blocks(c.blocks).BadMax(200));
        EXPECT_EQ(Scheme()->m_blk_bad_max, 20 * (c.blocks / 1024));
        const Blocks list = ProgramList();
        EXPECT_EQ(list.back(), c.blocks - 1);
        EXPECT_TRUE(std::binary_search(list.begin(), list.end(), c.table));
        EXPECT_FALSE(std::binary_search(list.begin(), list.end(), c.rba_first));
        EXPECT_TRUE(std::binary_search(list.begin(), list.end(), c.rba_first - 1));
        ReportBadBlocks({{0, {c.table}}, {1, {5, c.table - 1}}});
        // The table copies stay on the last two blocks, also beyond 2048 blocks.
        EXPECT_EQ(Translate(c.table), (Blocks{c.table, c.table, c.table, c.table}));
        EXPECT_EQ(Translate(c.table + 1)[0], c.table + 1);
        EXPECT_EQ(Translate(5), (Blocks{5, c.table - 2, 5, 5}));
        Destroy();
    }
}

TEST_F(TessarkTest, BadGeometryIsRefused) {
    struct Case {
        Geometry geometry;
        const char* message;
    };
    const Case cases[] = {
        {Geometry::X8LargePage().Blocks(1024).ImageBlocks(1025), "Image blks exceed device blks"},
        {Geometry::X8LargePage().Blocks(2), "UBA start block is in RBA area."},
        {Geometry().Bus(8).Page(256, 8).Pages(32), "TESSARK needs pages of at least 512 main and 9 spare bytes."},
        {Geometry::X8SmallPage().Blocks(8192).BadMax(200), "TESSARK bad block table does not fit into one page."},
    };
    for (const Case& c : cases) {
        auto error = ErrorOf([&] { Build(kTessark, c.geometry); });
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
}

TEST_F(TessarkTest, PrintsItsLifeAndLayout) {
    ExpectNamedLifetime(kTessark, "TESSARK", "BBMgrTESSARK: dtor");
    Build(kTessark);
    EXPECT_EQ(EventLines("Device Total"), (std::vector<std::string>{"Device Total Blocks=1024, Reserved Area Blocks = 20"}));
    EXPECT_EQ(EventLines("User Block"), (std::vector<std::string>{"User Block Start=0"}));
}

}  // namespace
