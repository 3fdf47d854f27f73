// The FlashFX Pro 3.0 and 4.1 schemes (76, 210, 212) in jobs on the
// simulated programmer: image blocks in place, data-area bad blocks on reserve
// blocks from the top, the two BMP blocks per socket with their block map
// page (and the 4.1 spare bytes), every other BMP page 0xFF.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FlashFxPages.h"
#include "ecc/DclEcc.h"
#include "base/ByteOrder.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;
using test::Settings;
using flashfxtest::Entries;
using flashfxtest::Spare;

constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;
constexpr uint32_t kPage = test::SchemeJobTest::PAGE_BYTES;
constexpr uint32_t kBmpLogical = 1000;  // 1024 - 24
constexpr uint32_t kImageBlocks = 12;

struct Member {
    const char* name;
    uint32_t id;
    Spare spare;
};

Bytes BmpPage(const Entries& entries, int copy, Spare spare) { return flashfxtest::BmpPage(1024, 24, entries, copy, spare); }

class FlashFxJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<Member> {
protected:
    // Marks in spare words 0 and 2 of pages 0 and 1, as the x16 template judges them.
    void MarkBad(int dut, uint32_t block, bool both = true) {
        for (uint32_t page : {0u, 1u}) {
            Bytes bytes(kPage, 0xFF);
            bytes[kMain] = bytes[kMain + 1] = 0x00;
            if (both) bytes[kMain + 4] = bytes[kMain + 5] = 0x00;
            WriteFlash(dut, block, page, bytes);
        }
    }
    void Start() {
        Begin(GetParam().id);
        SetImage(RandomImage(kImageBlocks));
    }
    void Run() { ASSERT_EQ(Road({{0, kImageBlocks}, {kBmpLogical, 2}}), ""); }
};

TEST_P(FlashFxJobTest, BmpBlocksAndReplacementsPerSocket) {
    Start();
    MarkBad(1, 5);
    MarkBad(2, 1023);
    MarkBad(2, 7);
    MarkBad(3, 1022);
    MarkBad(3, 9, false);  // one mark word of two: the template does not judge it bad
    Run();
    EXPECT_EQ(ListedBad(1), Blocks{5});
    EXPECT_EQ(ListedBad(2), (Blocks{7, 1023}));
    EXPECT_EQ(ListedBad(3), Blocks{1022});
    EXPECT_TRUE(Host().SocketFailures().empty());
    constexpr uint32_t BAD = flashfx::kBad, BMP = flashfx::kBmp;
    const struct {
        uint32_t bmp;  // the first BMP block
        Entries entries;
        uint32_t replaced, replacement;
    } expected[MAX_SOCKET_NUM] = {
        {1022, {{0, BMP}, {1, BMP}}, 0, 0},
        {1022, {{0, BMP}, {1, BMP}, {2, 0x80000005}}, 5, 1021},
        {1021, {{0, BAD}, {1, BMP}, {2, BMP}, {3, 0x80000007}}, 7, 1020},
        {1020, {{1, BAD}, {2, BMP}, {3, BMP}}, 0, 0},
    };
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        auto entries = expected[dut].entries;
        // Form B retires block D - 1 with the bad block below it.
        if (dut == 3 && GetParam().spare == Spare::kMonahans) entries.push_back({0, BAD});
        for (int copy = 0; copy < 2; ++copy) {
            EXPECT_EQ(Flash(dut, expected[dut].bmp + copy, 0), BmpPage(entries, copy, GetParam().spare)) << copy;
            EXPECT_TRUE(Erased(dut, expected[dut].bmp + copy, 1) ||
                        Flash(dut, expected[dut].bmp + copy, 1) == Bytes(kPage, 0xFF));
        }
        if (expected[dut].replaced != 0) {
            EXPECT_EQ(Flash(dut, expected[dut].replacement, 3), ImagePage(expected[dut].replaced, 3));
        }
        for (uint32_t l : {0u, 4u, 11u}) {
            EXPECT_EQ(Flash(dut, l, 0), ImagePage(l, 0)) << l;
        }
        EXPECT_TRUE(Erased(dut, kImageBlocks, 0));
    }
    // Block 9 on DUT 3 carries a single mark word only: it is programmed like any block.
    EXPECT_EQ(Flash(3, 9, 5), ImagePage(9, 5));
}

// Factory bad blocks marked as the x16 template judges them, in the low bytes
// of spare words 0 and 2 (page words 1024 and 1026) of pages 0 and 1: found
// at power-up, left unprogrammed with their marks, their data on the reserve,
// and found again by the next job.
TEST_P(FlashFxJobTest, FactoryBadBlocksMarkedInTheJudgedWords) {
    for (int dut : {1, 3}) {
        BadBlocks(dut, dut == 1 ? Blocks{5} : Blocks{5, 1023});
        Faults(dut).bad_marks = {{1024, 0x0000}, {1026, 0x0000}};
    }
    Start();
    Run();
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(ListedBad(0), Blocks{});
    EXPECT_EQ(ListedBad(1), Blocks{5});
    EXPECT_EQ(ListedBad(3), (Blocks{5, 1023}));
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const bool bad = dut == 1 || dut == 3;
        // DUT 3's last block is bad: its BMP pair moves down by one and the replacement with it.
        const uint32_t at = !bad ? 5 : dut == 1 ? 1021 : 1020;
        for (uint32_t page : {0u, 1u, 63u}) EXPECT_EQ(Flash(dut, at, page), ImagePage(5, page)) << page;
        if (bad)
            for (uint32_t page : {0u, 1u}) {
                const Bytes marked = Flash(dut, 5, page);
                EXPECT_EQ(bbtest::Slice(marked, kMain, 6), (Bytes{0, 0, 0xFF, 0xFF, 0, 0})) << page;
            }
    }
    EXPECT_TRUE(std::equal(Image().begin(), Image().end(), ReadBack().begin()));
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(1), Blocks{5});
    EXPECT_EQ(ListedBad(3), (Blocks{5, 1023}));
}

TEST_P(FlashFxJobTest, ASocketOverTheReserveFailsAloneAndTheOthersFinish) {
    Start();
    for (uint32_t b = 100; b < 123; ++b) MarkBad(0, b);  // 23 bad blocks, at most 22 (24 - 2)
    for (uint32_t b = 200; b < 222; ++b) MarkBad(2, b);  // 22: at the limit
    Run();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u);
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Reserved block array too small, need:23 blocks on DUT1 \n"), log.end());
    EXPECT_EQ(Flash(1, 5, 0), ImagePage(5, 0));
    EXPECT_EQ(Flash(2, 1022, 0)[0], 0xC0);  // DUT 2's BMP page
}

INSTANTIATE_TEST_SUITE_P(Members, FlashFxJobTest,
                         ::testing::Values(Member{"Pro30", 76, Spare::kPlain}, Member{"Pro41", 210, Spare::kV41},
                                           Member{"Pro41Omap", 212, Spare::kOmap},
                                           Member{"Pro30MarvelEcc", 142, Spare::kMonahans}),
                         [](const ::testing::TestParamInfo<Member>& info) { return info.param.name; });

class FlashFxSchemeTest : public bbtest::SchemeFixture {};

TEST_F(FlashFxSchemeTest, FormAPlacesTheBmpPairAroundBadReserveBlocks) {
    Build(76, bbtest::Geometry::X8LargePage());
    // A good last block over a bad block D - 2: the pair at D - 4, D - 3, and D - 1 to the first replacement.
    ASSERT_FALSE(ReportBadBlocks({{0, {10, 1022}}, {1, {1023}}}));
    EXPECT_EQ(Translate(10), (Blocks{1023, 10, 10, 10}));
    EXPECT_EQ(Translate(kBmpLogical), (Blocks{1020, 1021, 1022, 1022}));
    const Bytes page = PageBytes(0, kBmpLogical, 0);
    EXPECT_EQ(LoadLE32(&page[32]), 0x8000000Au);
    EXPECT_EQ(LoadLE32(&page[36]), flashfx::kBad);
    EXPECT_EQ(LoadLE32(&page[40]), flashfx::kBmp);
    EXPECT_EQ(LoadLE32(&page[44]), flashfx::kBmp);
    EXPECT_EQ(LoadLE32(&page[48]), flashfx::kFree);
    EXPECT_EQ(bbtest::Slice(page, 2048, 64), Bytes(64, 0xFF));
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
}

TEST_F(FlashFxSchemeTest, V41SettingsMoveOrDropTheHeaderCode) {
    struct Case {
        const char* name;
        Settings settings;
        std::vector<uint32_t> code_at;  // x8 spare offsets of the first piece's code
        int status_at;                  // -1: none
    };
    const Case cases[] = {
        {"defaults", {}, {12, 8}, 7},
        {"equal positions: no code", {{"ECC1 store from", 20}, {"ECC2 store from", 20}}, {}, 19},
        {"hardware ECC", {{"Hardware ECC", 1}}, {}, 3},
        {"no header code", {{"FlashFX: Header ECC", 0}}, {}, -1},
        {"positions near 2^32 are not taken", {{"ECC1 store from", 0xFFFFFFFE}, {"ECC2 store from", 0xFFFFFFFF}},
         {12, 8}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, value] : c.settings) Setting(name, value);
        Build(210, bbtest::Geometry::X8LargePage());
        ASSERT_FALSE(ReportBadBlocks({}));
        const Bytes page = PageBytes(1, kBmpLogical + 1, 0);
        Bytes bmp = page;
        std::fill(bmp.begin() + 2048, bmp.end(), 0xFF);
        uint8_t code[3];
        DclEccGenerate(bmp.data(), 512, code);
        if (c.status_at >= 0) bmp[2048 + c.status_at] = 0x0F;
        for (uint32_t at : c.code_at) std::copy(code, code + 3, bmp.begin() + 2048 + at);
        EXPECT_EQ(page, bmp);
        Destroy();
        // Back to the defaults for the next case.
        Setting("ECC1 store from", 12);
        Setting("ECC2 store from", 8);
        Setting("Hardware ECC", 0);
        Setting("FlashFX: Header ECC", 1);
    }
}

TEST_F(FlashFxSchemeTest, OmapOnChipEccFromItsBlockCount) {
    Build(212);
    for (int block : {0, 3}) EXPECT_EQ(Scheme()->QueryExpOnChipECCState(block), 0);
    for (int block : {4, 1000}) EXPECT_EQ(Scheme()->QueryExpOnChipECCState(block), 15);
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    const uint16_t* mark = Scheme()->GetSpecialBBmark();
    EXPECT_EQ((std::vector<uint16_t>(mark, mark + 9)), (std::vector<uint16_t>{3, 0, 3, 0, 0, 0, 15, 0, 0}));
}

TEST_F(FlashFxSchemeTest, ImageLargerThanTheDeviceIsRefused) {
    auto error = ErrorOf([&] { Build(76, bbtest::Geometry().Blocks(64).ImageBlocks(65)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553u);
    EXPECT_EQ(error->message, "Image blks exceed device blks");
}

// 512-byte pages on 8192 blocks: a reserve of 192 blocks but 120 map entries.
// Bad reserve blocks past the entries and replacements the page cannot
// describe are never written past the map; a socket whose list outgrows the
// page fails alone.
TEST_F(FlashFxSchemeTest, TheMapStaysInsideItsPage) {
    Build(76, bbtest::Geometry::X8SmallPage().Blocks(8192));
    Blocks many;
    for (uint32_t b = 100; b < 219; ++b) many.push_back(b);  // 119: more than 120 - 2
    ASSERT_FALSE(ReportBadBlocks({{0, many}, {1, {7, 8191 - 150}}}));
    const auto& log = EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Map table is too small for 119 blocks on DUT1 \n"), log.end());
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(Translate(7)[1], 8189u);
    const Bytes page = PageBytes(1, Scheme()->NumBlocksProgGet() - 2, 0);
    EXPECT_EQ(LoadLE32(&page[32 + 4 * 2]), 0x80000007u);
    EXPECT_EQ(LoadLE32(&page[32 + 4 * 119]), flashfx::kFree);
}

// The MarvelECC codes need 40 + 6 bytes a 512-byte piece of spare area; a
// 16-byte spare area gets none, and nothing is written past it.
TEST_F(FlashFxSchemeTest, MarvelEccOnlyWhereTheSpareAreaHoldsIt) {
    Build(142, bbtest::Geometry::X8SmallPage());
    ASSERT_FALSE(ReportBadBlocks({}));
    const Bytes page = PageBytes(0, Scheme()->NumBlocksProgGet() - 2, 0);
    EXPECT_EQ(bbtest::Slice(page, 512, 16), Bytes(16, 0xFF));
    EXPECT_EQ(page[0], 0xDB);
}

struct Named {
    uint32_t id;
    const char* name;
    const char* dtor_line;
};

class FlashFxNameTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<Named> {};

TEST_P(FlashFxNameTest, NameAndLifetime) { ExpectNamedLifetime(GetParam().id, GetParam().name, GetParam().dtor_line); }

INSTANTIATE_TEST_SUITE_P(Members, FlashFxNameTest,
                         ::testing::Values(Named{76, "Datalight FlashFX Pro 3.0", "BBMgrDatalight_v3: dtor"},
                                           Named{210, "Datalight FlashFX Pro 4.1", "BBMgrDatalight_v41 Destruct()"},
                                           Named{212, "FlashFX Pro 4.1 with OMAP", "BBMgrDatalight_v41_OMAP Destruct()"},
                                           Named{142, "FlashFX Pro 3.0 with MarvelECC", "BBMgrDatalight_v3MVECC: dtor"}),
                         [](const ::testing::TestParamInfo<Named>& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
