// "RBAQGN25" (275) and "RBAQGN22" (280) on a 4096-block device: user blocks in
// place with replacements from the top of the reserved area, and the BCH
// coded table and its copy on the lowest and highest good blocks of the
// table area.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ReserveRoadJob.h"
#include "ecc/BchM14T4.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;

constexpr uint32_t kQgn25 = 275;
constexpr uint32_t kQgn22 = 280;
constexpr uint32_t kImageBlocks = 12;

class QgnJobTest : public test::ReserveRoadJobTest {
protected:
    QgnJobTest() { UseDevice("X16_4096B_3ROW"); }

    void Start(uint32_t id, uint32_t table_block) {
        Begin(id);
        SetImage(DeviceImage(kImageBlocks));
        ASSERT_EQ(SchemeJobTest::Road({{0, kImageBlocks}, {table_block, 2}}), "");
        EXPECT_TRUE(std::equal(Image().begin(), Image().end(), ReadBack().begin()));
    }
    // A page of the table blocks: `main` and a spare area of 0xFF with each sector's parity.
    Bytes CodedPage(const Bytes& main) const {
        Bytes page(PageBytes(), 0xFF);
        std::copy(main.begin(), main.end(), page.begin());
        CalculateSpareData(page.data(), page.data() + MainBytes(), MainBytes());
        return page;
    }
    Bytes Table(uint32_t count, uint32_t next, const std::vector<std::pair<uint32_t, uint32_t>>& entries) const {
        Bytes main(MainBytes(), 0x00);
        auto put = [&](size_t at, uint32_t v) {
            for (int b = 0; b < 4; ++b) main[at + b] = static_cast<uint8_t>(v >> (24 - 8 * b));
        };
        put(0, 0x8192A5A7);
        put(4, count);
        put(8, next);
        size_t at = 12;
        for (const auto& [bad, repl] : entries) {
            put(at, bad);
            put(at + 4, repl);
            at += 8;
        }
        return CodedPage(main);
    }
    // The image blocks 0 .. kImageBlocks - 1 in place but for `moved`, and the
    // table page and filler pages on the two table blocks.
    void ExpectSocket(int dut, const BlockPlacement& moved, uint32_t t1, uint32_t t2, const Bytes& table) {
        BlockPlacement placement;
        for (uint32_t l = 0; l < kImageBlocks; ++l) placement[l] = l;
        for (const auto& [l, p] : moved) placement[l] = p;
        PageMap generated;
        const Bytes filler = CodedPage(Bytes(MainBytes(), 0x00));
        for (uint32_t b : {t1, t2}) {
            generated[{b, 0}] = table;
            for (uint32_t p = 1; p < Pages(); ++p) generated[{b, p}] = filler;
        }
        ExpectFlash(dut, placement, generated);
    }
};

TEST_F(QgnJobTest, Qgn25TablesAndReplacementsPerSocket) {
    BadBlocks(1, {10, 4095});
    BadBlocks(2, {1976});  // the table moves up one block
    BadBlocks(3, {0});
    Start(kQgn25, 1976);
    ExpectSocket(0, {}, 1976, 1983, Table(0, 4095, {}));
    ExpectSocket(1, {{10, 4094}}, 1976, 1983, Table(2, 4093, {{10, 4094}}));
    ExpectSocket(2, {}, 1977, 1983, Table(0, 4094, {{1976, 4095}}));
    const Bytes filler = CodedPage(Bytes(MainBytes(), 0x00));
    EXPECT_EQ(bbtest::Slice(filler, MainBytes(), 16),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19}));
    ASSERT_EQ(Host().SocketFailures().size(), 2u);  // block 0: the base's report and the table's
    for (const auto& f : Host().SocketFailures()) EXPECT_EQ(f.mask, 1u << 3);
    EXPECT_TRUE(Erased(3, 1, 0));
}

TEST_F(QgnJobTest, Qgn22UsesTheUpperLayout) {
    BadBlocks(0, {7});
    BadBlocks(1, {3967, 4095});  // the copy moves down one block; a reserve block is stepped over
    Start(kQgn22, 3952);
    ExpectSocket(0, {{7, 4095}}, 3952, 3967, Table(1, 4094, {{7, 4095}}));
    ExpectSocket(1, {}, 3952, 3966, Table(1, 4093, {{3967, 4094}}));
    ExpectSocket(2, {}, 3952, 3967, Table(0, 4095, {}));
    EXPECT_TRUE(Host().SocketFailures().empty());
}

TEST_F(QgnJobTest, AtTheLimitTheSocketPassesAndOneMoreFailsAlone) {
    Blocks eighty, eighty_one;
    for (uint32_t b = 2; b < 82; ++b) eighty.push_back(b);
    eighty_one = eighty;
    eighty_one.push_back(300);
    BadBlocks(0, eighty);
    BadBlocks(1, eighty_one);
    Start(kQgn25, 1976);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_EQ(EventLines("To many"), (std::vector<std::string>{"To many bad blocks on Skt3, need:82 blocks"}));
    // Logical 11 is the tenth bad block: the tenth reserve block from the top.
    EXPECT_EQ(Translate(11)[0], 4086u);
    EXPECT_EQ(Flash(0, 4086, 0), ImagePage(11, 0));
}

TEST_F(QgnJobTest, SmallerDevicesAreRefused) {
    UseDevice("SAM_K521Hxxx_BGA");
    for (const auto& [id, message] : {std::pair<uint32_t, std::string>{kQgn25, "RBAQGN25 needs a device of more than 1984 blocks."},
                                      std::pair<uint32_t, std::string>{kQgn22, "RBAQGN22 needs a device of more than 3968 blocks."}}) {
        Begin(id);
        auto error = InitializeError();
        ASSERT_TRUE(error) << id;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, message);
    }
}

class QgnTest : public bbtest::SchemeFixture {};

// A socket whose table entries do not fit into its table page fails alone;
// the others get their tables.
TEST_F(QgnTest, ATableLongerThanItsPageFailsOnlyThatSocket) {
    using bbtest::Geometry;
    Build(kQgn25, Geometry::X8SmallPage().Blocks(4096).BadMax(100));
    Blocks fit, over;
    for (uint32_t b = 1; b <= 62; ++b) fit.push_back(b);  // 12 + 8 x 62 bytes of a 512-byte page
    over = fit;
    over.push_back(63);
    EXPECT_FALSE(ReportBadBlocks({{0, fit}, {1, over}}));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_EQ(EventLines("Bad block table"),
              (std::vector<std::string>{"Bad block table of DUT3 does not fit into one page"}));
    EXPECT_EQ(Translate(62)[0], 4096u - 62u);
}

}  // namespace
