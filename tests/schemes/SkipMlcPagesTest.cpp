// MLC skip schemes that leave pages unprogrammed: fixed pages of logical
// block 0 (98; 138 and its copies 176 and 186), or blank pages while
// programming (139).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using PageSet = std::set<uint32_t>;

class SkipMlcPagesTest : public bbtest::SchemeFixture {
protected:
    // Pages of a logical block that the scheme hands out without data.
    PageSet UnprogrammedPages(uint32_t block) {
        PageSet pages;
        ImagePageInfo window = Window(block, 1);
        for (uint32_t p = 0; p < Geo().pages; ++p) {
            const bbtest::PageData data = Page(block, p, window);
            EXPECT_EQ(data.mode, BadBlockMgr::DATA_MODE_COMMON);
            if (data.data[0] == nullptr) {
                for (int i = 1; i < MAX_SOCKET_NUM; ++i) EXPECT_EQ(data.data[i], nullptr);
                pages.insert(p);
            }
        }
        return pages;
    }
};

struct FixedPagesCase {
    uint32_t id;
    uint32_t pages_per_block;
    PageSet left_out;
};

TEST_F(SkipMlcPagesTest, FixedPagesOfLogicalBlockZeroStayUnprogrammed) {
    const FixedPagesCase cases[] = {
        {98, 64, {2, 3, 4, 5}},
        {98, 128, {2, 3, 4, 5, 126, 127}},
        {138, 64, {4, 5, 6, 7, 8, 9}},
        {138, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
        {176, 64, {4, 5, 6, 7, 8, 9}},
        {186, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
    };
    for (const FixedPagesCase& c : cases) {
        Build(c.id, Geometry::X8LargePage().Blocks(64).BadMax(4).Pages(c.pages_per_block));
        EXPECT_EQ(UnprogrammedPages(0), c.left_out) << c.id << " " << c.pages_per_block;
        EXPECT_EQ(UnprogrammedPages(1), PageSet()) << c.id;
        EXPECT_EQ(PageBytes(0, 0, 10), ImagePage(0, 10));
    }
}

TEST_F(SkipMlcPagesTest, TheRuleFollowsTheLogicalBlock) {
    Build(98, Geometry::X8LargePage().Blocks(64).BadMax(4));
    ReportBadBlocks({{0, {0}}, {1, {0}}, {2, {0}}, {3, {0}}});
    EXPECT_EQ(Translate(0), (Blocks{1, 1, 1, 1}));
    EXPECT_EQ(UnprogrammedPages(0), (PageSet{2, 3, 4, 5}));
    EXPECT_EQ(UnprogrammedPages(1), PageSet());
}

TEST_F(SkipMlcPagesTest, ReadsHandOutEveryPage) {
    Build(98, Geometry::X8LargePage().Blocks(64).BadMax(4));
    ImagePageInfo window = Window(0, 1);
    uint8_t* data = nullptr;
    Scheme()->PageDataGetRead(0, 3, data, window);
    EXPECT_NE(data, nullptr);
}

class SkipBlankPagesTest : public bbtest::SchemeFixture {
protected:
    void SetUp() override {
        Build(139, Geometry().Blocks(64).BadMax(4));
        std::vector<uint8_t> image = Image();
        const size_t page = Geo().PageBytes();
        std::fill_n(image.begin() + 2 * Geo().BlockBytes(), 2 * page, 0xFF);  // block 2, pages 0 and 1 blank
        image[2 * Geo().BlockBytes() + 2 * page - 1] = 0xFE;                  // ... but the last spare byte of page 1
        std::fill_n(image.begin() + 2 * Geo().BlockBytes() + 2 * page, page, 0xFF);  // page 2 blank
        image[2 * Geo().BlockBytes() + 3 * page] = 0x00;                             // page 3: first main byte only
        SetImage(image);
    }
    bool Handed(uint32_t block, uint32_t page) { return Page(block, page).data[0] != nullptr; }
};

TEST_F(SkipBlankPagesTest, ProgrammingLeavesBlankPagesOut) {
    Host().SetCurrentOp(HOST_OP_PROGRAM);
    ClearDebug();
    EXPECT_FALSE(Handed(2, 0));
    EXPECT_TRUE(Handed(2, 1));
    EXPECT_FALSE(Handed(2, 2));
    EXPECT_TRUE(Handed(2, 3));
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"Page Skip on Blk = 2, Page = 0", "Page Skip on Blk = 2, Page = 2"}));
}

TEST_F(SkipBlankPagesTest, VerifyComparesBlankPagesToo) {
    for (int op : {HOST_OP_VERIFY, HOST_OP_READ_VERIFY}) {
        Host().SetCurrentOp(op);
        EXPECT_TRUE(Handed(2, 0)) << op;
        EXPECT_EQ(PageBytes(0, 2, 0), std::vector<uint8_t>(Geo().PageBytes(), 0xFF));
    }
}

// The copies of MLC2 build the classes their names give.
TEST_F(SkipMlcPagesTest, EachCopyBuildsItsOwnClass) {
    const std::pair<uint32_t, const char*> copies[] = {
        {138, "BBMgr_Skip_MLC2: dtor"}, {176, "BBMgr_Skip_MLC4: dtor"}, {186, "BBMgr_Skip_MLC5: dtor"}};
    for (const auto& [id, line] : copies) {
        SCOPED_TRACE(id);
        Build(id);
        ClearDebug();
        Destroy();
        EXPECT_EQ(DebugLines(), (std::vector<std::string>{line, "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    }
}

}  // namespace
