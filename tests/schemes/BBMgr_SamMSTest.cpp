// "Samsung Windows CE style" (16): whole jobs on the simulated programmer
// (image shifted by one page, bad blocks replaced from the reserve at the
// top, the BBFI block with the image's first page and the table per socket),
// the bad-block limit, the table layout on 512-word pages, and the
// geometries the BBFI block cannot serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ecc/Hamming512.h"
#include "base/ByteOrder.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using Entries = std::map<uint32_t, uint32_t>;  // bad block -> its entry

constexpr uint32_t kSamMS = 16;
constexpr uint32_t kBbfiLogical = 1024 - 20 - 1;

// The table as it should be on the flash: count and entries in 16-bit
// positions, low byte first, `per_page` positions in each page's main area;
// each filled page with `spare` and make_ecc_512 of its first sector at spare byte 8.
std::vector<Bytes> TablePages(uint32_t blocks, uint32_t count, const Entries& entries, uint32_t main_bytes,
                              uint32_t page_bytes, const Bytes& spare) {
    const uint32_t per_page = main_bytes / 2;
    std::vector<Bytes> pages((blocks + per_page) / per_page, Bytes(page_bytes, 0xFF));
    auto put = [&](uint32_t position, uint32_t value) {
        StoreLE16(&pages[position / per_page][2 * (position % per_page)], static_cast<uint16_t>(value));
    };
    put(0, count);
    for (uint32_t j = 0; j < blocks; ++j) put(j + 1, entries.count(j) ? entries.at(j) : 0xFFFF);
    for (uint32_t k = 0; (k + 1) * per_page <= blocks + 1; ++k) {
        std::copy(spare.begin(), spare.end(), pages[k].begin() + main_bytes);
        make_ecc_512(pages[k].data());
        std::copy(ecc_gen, ecc_gen + 3, pages[k].begin() + main_bytes + 8);
    }
    return pages;
}

class SamMSJobTest : public test::SchemeJobTest {
protected:
    static constexpr uint32_t kImageBlocks = 12;

    // The image with every page's mark word erased: the shift puts each image page on a device page of its own.
    static Bytes ShiftableImage() {
        Bytes image = RandomImage(kImageBlocks);
        for (size_t at = MAIN_BYTES; at < image.size(); at += PAGE_BYTES) image[at] = image[at + 1] = 0xFF;
        return image;
    }

    std::string Run() {
        Begin(kSamMS);
        SetImage(ShiftableImage());
        return Road({{0, kImageBlocks}, {kBbfiLogical, 1}});
    }

    // Every page of DUT `dut`: the image blocks shifted by one page where the
    // entries put them, the BBFI block, all else erased.
    void ExpectSocket(int dut, uint32_t bbfi, uint32_t count, const Entries& entries) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        PageMap pages;
        auto phys = [&](uint32_t l) { return entries.count(l) ? entries.at(l) : l; };
        for (uint32_t l = 0; l < kImageBlocks; ++l) {
            for (uint32_t p = 0; p + 1 < PAGES; ++p) pages[{phys(l), p}] = ImagePage(l, p + 1);
            if (l + 1 < kImageBlocks) pages[{phys(l), PAGES - 1}] = ImagePage(l + 1, 0);
        }
        const Bytes first = ImagePage(0, 0);
        pages[{bbfi, 0}] = first;
        const auto table =
            TablePages(DEV_BLOCKS, count, entries, MAIN_BYTES, PAGE_BYTES, Bytes(first.begin() + MAIN_BYTES, first.end()));
        for (uint32_t k = 0; k < table.size(); ++k) pages[{bbfi, k + 1}] = table[k];
        ExpectFlash(dut, {}, pages);
        EXPECT_EQ(Translate(kBbfiLogical)[dut], bbfi);
    }
    std::vector<std::string> EventLines(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const auto& line : Host().EventLog())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
};

TEST_F(SamMSJobTest, ImageShiftsByOnePageAndEachSocketGetsItsBbfiTable) {
    // DUT 1: an image block and three reserve blocks, two of them the top ones;
    // DUT 3: the top block only.
    BadBlocks(1, {5, 1020, 1022, 1023});
    BadBlocks(3, {1023});
    ASSERT_EQ(Run(), "");
    ExpectSocket(0, 1023, 0, {});
    // BBFI 1021; 1020 is skipped for block 5; the bad reserve blocks get theirs too.
    ExpectSocket(1, 1021, 7, {{5, 1019}, {1020, 1018}, {1022, 1017}, {1023, 1016}});
    ExpectSocket(2, 1023, 0, {});
    ExpectSocket(3, 1022, 2, {{1023, 1021}});
    EXPECT_TRUE(Host().SocketFailures().empty());
    // Read hands back each logical block as the device holds it.
    for (uint32_t p : {0u, 62u}) EXPECT_EQ(Bytes(ReadBack().begin() + Offset(3, p), ReadBack().begin() + Offset(3, p + 1)),
                                           ImagePage(3, p + 1));

    // A new job finds the same bad blocks on the programmed devices.
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(1), (Blocks{5, 1020, 1022, 1023}));
    EXPECT_EQ(ListedBad(3), (Blocks{1023}));
    EXPECT_EQ(ListedBad(0), Blocks{});
}

// A socket passes only with a bad count below the maximum (20), the top bad
// blocks counted twice: DUT 1 lists 18 blocks, two of them the top ones
// (count 20), DUT 3 lists 20 image-area blocks; both fail alone. DUT 2 with
// 19 passes, its replacements running down to block 1004.
TEST_F(SamMSJobTest, ASocketPassesOnlyWithABadCountBelowTheMaximum) {
    const Blocks image_bad = {1, 2, 3, 9, 100, 200, 300, 400, 500, 600, 601, 602, 603, 604, 605, 606, 607, 608, 609};
    BadBlocks(2, image_bad);
    Blocks top_and_sixteen = {1022, 1023};
    top_and_sixteen.insert(top_and_sixteen.end(), image_bad.begin(), image_bad.begin() + 16);
    BadBlocks(1, top_and_sixteen);
    Blocks twenty = image_bad;
    twenty.push_back(700);
    BadBlocks(3, twenty);
    ASSERT_EQ(Run(), "");

    Entries entries;
    for (size_t k = 0; k < image_bad.size(); ++k) entries[image_bad[k]] = 1022 - static_cast<uint32_t>(k);
    ExpectSocket(2, 1023, 19, entries);
    ExpectSocket(0, 1023, 0, {});

    ASSERT_EQ(Host().SocketFailures().size(), 2u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_EQ(Host().SocketFailures()[1].mask, 1u << 3);
    EXPECT_EQ(EventLines("Number of bad blocks"), (std::vector<std::string>{"Number of bad blocks exceeds maximum on dut3",
                                                                             "Number of bad blocks exceeds maximum on dut1"}));
    for (int dut : {1, 3})
        for (uint32_t b : {0u, 4u, 5u, 6u, 7u, 8u, 10u, 11u}) EXPECT_TRUE(Erased(dut, b, 0)) << dut << " " << b;

    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(2), image_bad);
    EXPECT_EQ(ListedBad(0), Blocks{});
}

class SamMSTest : public bbtest::SchemeFixture {};

TEST_F(SamMSTest, TableOn512WordPagesSpansThreePagesAndSkipsEachSpareArea) {
    // x16, 512 + 16 words: 512 positions per table page.
    const bbtest::Geometry g = bbtest::Geometry().Page(512, 16).ImageBlocks(4);
    Build(kSamMS, g);
    Image();  // the host's image from here on: the power-up fetches the first page
    ASSERT_FALSE(ReportBadBlocks({{0, {100, 1020, 1022, 1023}}}));
    EXPECT_EQ(Translate(100), (Blocks{1019, 100, 100, 100}));
    EXPECT_EQ(Translate(1003), (Blocks{1021, 1023, 1023, 1023}));
    const Bytes first = ImagePage(0, 0);
    const Bytes spare(first.begin() + 1024, first.end());
    const auto table =
        TablePages(1024, 7, {{100, 1019}, {1020, 1018}, {1022, 1017}, {1023, 1016}}, 1024, g.PageBytes(), spare);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(PageBytes(0, 1003, 0), first);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(PageBytes(0, 1003, k + 1), table[k]) << k;
    // Block 1022's entry ends page 2's main area; page 3 holds block 1023's entry and nothing else.
    EXPECT_EQ(bbtest::Slice(table[1], 1022, 2), (Bytes{0xF9, 0x03}));
    EXPECT_EQ(bbtest::Slice(table[2], 0, 2), (Bytes{0xF8, 0x03}));
    EXPECT_TRUE(std::all_of(table[2].begin() + 2, table[2].end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(PageBytes(0, 1003, 4), Bytes(g.PageBytes(), 0xFF));
}

TEST_F(SamMSTest, RefusesGeometriesTheBbfiBlockCannotServe) {
    const struct {
        const char* name;
        bbtest::Geometry geometry;
        const char* message;
    } cases[] = {
        {"one page per block", bbtest::Geometry().Pages(1), "Bad pBFFI"},
        {"table longer than the block", bbtest::Geometry::X8SmallPage().Pages(4), "Bad pBFFI"},
        {"no image block below the reserve", bbtest::Geometry().Blocks(21), "Maximum number of bad blocks leaves no image block below the reserve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = ErrorOf([&] { Build(kSamMS, c.geometry); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 553u);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
    EXPECT_FALSE(ErrorOf([&] { Build(kSamMS, bbtest::Geometry::X8SmallPage().Pages(8)); }));
}

TEST_F(SamMSTest, MissingFirstPageOrHostMemoryEndsTheJobInsteadOfProgrammingGarbage) {
    // No image from the host: the set-up and power-up go on (an erase job
    // needs none), the BBFI block's pages are refused.
    Build(kSamMS);
    ASSERT_FALSE(ReportBadBlocks({}));
    auto error = ErrorOf([&] { PageBytes(0, kBbfiLogical, 1); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 40u);
    EXPECT_EQ(error->message, "Image page 0 not available from the host");
    Destroy();

    Host().FailMallocAfter(0);
    error = ErrorOf([&] { Build(kSamMS); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553u);
}

}  // namespace
