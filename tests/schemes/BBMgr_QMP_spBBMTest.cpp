// "QMP with Special BB Mark" (219): the Qualcomm multi-partition scheme that
// finds the bad-block marks of programmed devices in the main area, through
// the page-check mark style: the pages, compare masks and judgement it
// gives StdNand's scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionFixture.h"

namespace {

using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kSpBbm = 219;
constexpr uint16_t FULL = 0xFFFF;

class QmpSpecialBbmTest : public bbtest::PartitionFixture {
protected:
    void Layout() { Partitions({{0, 99, 90}, {100, 1023, 900}}); }
    // Expected values and masks of one checked page, as StdNand's buffers receive them.
    struct Query {
        int result, page;
        std::vector<uint16_t> expected, mask;
    };
    Query QueryPage(int index, int block = 7) {
        const size_t words = Geo().main_words + Geo().spare_words;
        Query q{0, -1, std::vector<uint16_t>(words, 0x1234), std::vector<uint16_t>(words, 0x1234)};
        q.result = Scheme()->BB_MarkQueryPage(index, block, q.page, q.expected.data(), q.mask.data());
        return q;
    }
    // The mask with the given words compared.
    std::vector<uint16_t> Mask(std::vector<std::pair<size_t, uint16_t>> compared) {
        std::vector<uint16_t> mask(Geo().main_words + Geo().spare_words, FULL);
        for (auto [word, m] : compared) mask[word] = m;
        return mask;
    }
    // Analyses a page whose compare showed the given mismatch bits per word.
    int Analyse(int block, std::vector<std::pair<size_t, uint16_t>> mismatches) {
        std::vector<uint16_t> result(Geo().main_words + Geo().spare_words, 0);
        for (auto [word, bits] : mismatches) result[word] = bits;
        return Scheme()->BB_MarkAnalyzePageResult(0, block, result.data());
    }
};

TEST_F(QmpSpecialBbmTest, ByDefaultMainWordZeroOfPagesZeroAndOne) {
    Layout();
    Build(kSpBbm);
    EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(Scheme()->BB_MarkGetNumPages(7), 2);
    for (int index : {0, 1}) {
        const Query q = QueryPage(index);
        EXPECT_EQ(q.result, 1);
        EXPECT_EQ(q.page, index);
        EXPECT_EQ(q.expected, std::vector<uint16_t>(q.expected.size(), FULL));
        EXPECT_EQ(q.mask, Mask({{0, 0x0000}}));
    }
}

TEST_F(QmpSpecialBbmTest, AMarkOnAnySocketInAnyCheckedPageMakesTheBlockBadThere) {
    Layout();
    Build(kSpBbm);
    EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
    // Word 0 differs on DUT 2 in page 0 of block 7, on DUT 0 in page 1 of block 9;
    // differences outside the mark do not count.
    EXPECT_EQ(Analyse(7, {{0, 0x4}, {1, 0x1}}), 0x4);
    EXPECT_EQ(Analyse(7, {}), 0);
    EXPECT_EQ(Analyse(9, {{0, 0x1}}), 0x1);
    EXPECT_EQ(Analyse(9, {{5, 0xF}}), 0);
    std::vector<uint8_t> info(1024, 0xAA);
    EXPECT_TRUE(Scheme()->BB_GetBadBlockInfo(info.data()));
    std::vector<uint8_t> expected(1024, 0);
    expected[7] = 0x4;
    expected[9] = 0x1;
    EXPECT_EQ(info, expected);

    // The next scan starts afresh.
    Scheme()->BB_InitialHandleBBMark();
    Scheme()->BB_GetBadBlockInfo(info.data());
    EXPECT_EQ(info, std::vector<uint8_t>(1024, 0));
}

struct MarkCase {
    const char* name;
    Geometry geometry;
    uint32_t page, pages, location, bytes;
    int first_page, num_pages;
    std::vector<std::pair<size_t, uint16_t>> compared;
};

TEST_F(QmpSpecialBbmTest, SettingsChooseThePagesAndTheMarkBytes) {
    const MarkCase cases[] = {
        {"x16, three bytes at word 10", Geometry(), 3, 4, 10, 3, 3, 4, {{10, 0x0000}, {11, 0xFF00}}},
        {"x16, four bytes at the last two words", Geometry(), 0, 2, 1022, 4, 0, 2, {{1022, 0x0000}, {1023, 0x0000}}},
        {"x8, two bytes at byte 7", Geometry::X8LargePage(), 62, 2, 7, 2, 62, 2, {{7, 0xFF00}, {8, 0xFF00}}},
        {"no page checked", Geometry(), 0, 0, 0, 2, 0, 0, {{0, 0x0000}}},
        // Values that do not fit the page are ignored.
        {"page beyond the block", Geometry(), 64, 2, 0, 2, 0, 2, {{0, 0x0000}}},
        {"pages beyond the block", Geometry(), 60, 5, 0, 2, 60, 2, {{0, 0x0000}}},
        {"location beyond the main area", Geometry(), 0, 2, 1024, 2, 0, 2, {{0, 0x0000}}},
        {"bytes beyond the main area", Geometry(), 0, 2, 1020, 9, 0, 2, {{1020, 0x0000}}},
        {"x8 bytes beyond the main area", Geometry::X8LargePage(), 0, 2, 2046, 3, 0, 2, {{2046, 0xFF00}}},
    };
    for (const MarkCase& c : cases) {
        Layout();
        Setting("BBM location Page within Block", c.page);
        Setting("BBM location Pages", c.pages);
        Setting("BBM location in Main Area", c.location);
        Setting("BBM bytes in Main Area", c.bytes);
        Build(kSpBbm, c.geometry);
        EXPECT_EQ(Scheme()->BB_MarkGetNumPages(3), c.num_pages) << c.name;
        const Query q = QueryPage(1);
        EXPECT_EQ(q.page, c.first_page + 1) << c.name;
        EXPECT_EQ(q.mask, Mask(c.compared)) << c.name;
        // Every compared word takes part in the judgement.
        for (auto [word, m] : c.compared) {
            Scheme()->BB_InitialHandleBBMark();
            EXPECT_EQ(Analyse(3, {{word, 0x8}}), 0x8) << c.name << " word " << word;
        }
    }
}

TEST_F(QmpSpecialBbmTest, PostsTheMarkSettingsInForce) {
    Layout();
    Setting("BBM location Page within Block", 5);
    Setting("BBM location Pages", 3);
    Setting("BBM location in Main Area", 4000);  // ignored
    Build(kSpBbm);
    EXPECT_EQ(EventLines("If use"), (Lines{"If use the BBM specified BBM detection, then:\n"}));
    EXPECT_EQ(EventLines("BB location"),
              (Lines{"BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #2 bytes\n"}));
    EXPECT_EQ(EventLines("In page"), (Lines{"In page #5 to #7, (0 based) of each block\n"}));
    EXPECT_EQ(EventLines("-----"), (Lines{"----------------------------------------------\n"}));
}

TEST_F(QmpSpecialBbmTest, KeepsTheQualcommLayoutAndTemplate) {
    Layout();
    Build(kSpBbm, Geometry::X8SmallPage());
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(100, 999));
    EXPECT_EQ(Template(), Codes(16, {{0, 3}, {5, 3}}));
    EXPECT_FALSE(ReportBadBlocks({{2, {7, 120}}}));
    EXPECT_EQ(ProgrammedBlocks(2), Range(0, 6) + Range(8, 90) + Range(100, 119) + Range(121, 1000));
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{2, Range(1, 11)}}));
}

TEST_F(QmpSpecialBbmTest, DebugLinesAndHeap) {
    Layout();
    const size_t before = Host().LiveAllocations();
    Build(kSpBbm);
    const auto lines = DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BBMgr_QMP_spBBM construct"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BBMgr_QMP_spBBM Initialize()"), lines.end());
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_QMP_spBBM Destruct()", "BBMgr_QualcommMPF: dtor", "BBMgr_Qualcomm: dtor",
                                   "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
