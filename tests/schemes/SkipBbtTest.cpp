// "Skip BBT" (247): skip translation, the block-0 translation table per
// socket, the special partition end, and the layouts it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSkipBbt = 247;

class SkipBbtTest : public bbtest::SchemeFixture {
protected:
    // Block 0's main areas of DUT `dut` read back as 16-bit entries, high byte first.
    std::vector<uint32_t> TableEntries(int dut) {
        std::vector<uint32_t> entries;
        const uint32_t main_bytes = Geo().main_words * Geo().WordBytes();
        for (uint32_t page = 0; page < Geo().pages; ++page) {
            const Bytes bytes = PageBytes(dut, 0, page);
            EXPECT_EQ(Bytes(bytes.begin() + main_bytes, bytes.end()), Bytes(bytes.size() - main_bytes, 0xFF)) << page;
            for (uint32_t k = 0; k < main_bytes; k += 2) entries.push_back(uint32_t{bytes[k]} << 8 | bytes[k + 1]);
        }
        return entries;
    }
    // The table as the format gives it: the skip translation of 0 .. count - 1, then 0xFFFF.
    std::vector<uint32_t> ExpectedTable(int dut, uint32_t count, size_t size) {
        std::vector<uint32_t> entries(size, 0xFFFF);
        for (uint32_t l = 0; l < count; ++l) entries[l] = Translate(l)[dut];
        return entries;
    }
};

TEST_F(SkipBbtTest, TableOfEachSocketOnLargePages) {
    Build(kSkipBbt, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{2, {5, 9}}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    const auto clean = TableEntries(0);
    EXPECT_EQ(clean, ExpectedTable(0, 1004, clean.size()));
    EXPECT_EQ(clean[1003], 0x03EBu);
    EXPECT_EQ(clean[1004], 0xFFFFu);
    const auto bad = TableEntries(2);
    EXPECT_EQ(bad, ExpectedTable(2, 1002, bad.size()));
    EXPECT_EQ(bad[5], 6u);
    EXPECT_EQ(bad[8], 10u);
    EXPECT_EQ(bad[1001], 1003u);
    // Page 0 in bytes: 00 00 00 01 ...
    const Bytes first = PageBytes(0, 0, 0);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), (Bytes{0x00, 0x00, 0x00, 0x01}));
    // Logical block 0 stays on block 0; the image from logical block 1 on.
    EXPECT_EQ(Translation(2, 0, 2), (Blocks{0, 1}));
    EXPECT_EQ(PageBytes(2, 1, 5), ImagePage(1, 5));
}

TEST_F(SkipBbtTest, SmallPagesSpreadTheTableOverFourPages) {
    Build(kSkipBbt, Geometry::X8SmallPage());
    ReportBadBlocks({{1, {300, 301, 302}}});
    const auto entries = TableEntries(1);
    ASSERT_EQ(entries.size(), 32u * 256);
    EXPECT_EQ(entries, ExpectedTable(1, 1001, entries.size()));
    EXPECT_EQ(entries[768], 771u);
    // Page 4 on is erased-looking, from the scheme's own buffers: the image window stays as it was.
    ImagePageInfo window = Window(0, 1);
    const Bytes before(window.beg_data_p, window.end_data_p + 1);
    for (uint32_t page = 4; page < 32; ++page) {
        const bbtest::PageData data = Page(0, page, window);
        EXPECT_EQ(Bytes(data.For(1), data.For(1) + 528), Bytes(528, 0xFF)) << page;
    }
    EXPECT_EQ(Bytes(window.beg_data_p, window.end_data_p + 1), before);
}

TEST_F(SkipBbtTest, ListLongerThanTheLastTablePageEndsTheTableEarlier) {
    Build(kSkipBbt, Geometry::X8SmallPage().BadMax(300));  // N = 724, last page holds 212 entries
    Blocks bad;
    for (uint32_t b = 400; b < 650; ++b) bad.push_back(b);
    ReportBadBlocks({{0, bad}});
    const auto entries = TableEntries(0);
    EXPECT_EQ(entries, ExpectedTable(0, 474, entries.size()));
    EXPECT_EQ(PageBytes(0, 0, 2), Bytes(528, 0xFF));
}

TEST_F(SkipBbtTest, SixteenBitDevicesKeepTheEntryOrder) {
    Build(kSkipBbt, Geometry::BuildDevice());
    ReportBadBlocks({{3, {7}}});
    const auto entries = TableEntries(3);
    EXPECT_EQ(entries, ExpectedTable(3, 1003, entries.size()));
}

TEST_F(SkipBbtTest, SpecialPartitionEndLeavesTheTopOutOfProgramming) {
    Host().BlockEnableSet(BLOCK_PROGRAM, 0, 0);
    Setting("Special partition end block", 1000);
    Build(kSkipBbt, Geometry::X8LargePage());
    Blocks expected;
    for (uint32_t b = 0; b < 1000; ++b) expected.push_back(b);
    EXPECT_EQ(ProgramList(), expected);
    EXPECT_EQ(EraseList().size(), 1024u);
}

TEST_F(SkipBbtTest, RefusesAnEndBeyondTheDeviceAndATableLargerThanBlock0) {
    Setting("Special partition end block", 1025);
    auto error = ErrorOf([&] { Build(kSkipBbt, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Invalid setting for \"Special partition end block\"");

    Setting("Special partition end block", 1024);
    error = ErrorOf([&] { Build(kSkipBbt, Geometry::X8SmallPage().Pages(2)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Skip BBT translation table does not fit block 0");
}

TEST_F(SkipBbtTest, DestructorReturnsMapsAndPages) {
    Build(kSkipBbt, Geometry::X8LargePage());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_Skip: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

}  // namespace
