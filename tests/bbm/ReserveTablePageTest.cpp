// The replacement table page of the reserved-area schemes: each scheme's
// table written and read back through the same record, with the bytes that
// open the table as the devices hold them, a table that spans the chunks of
// a 528-byte-chunk page, and a table longer than its page.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "bbm/ReserveTablePage.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Entries = std::vector<BadBlockMgr::BadBlkTable>;

struct RoundTripCase {
    const char* name;
    ReserveTableFormat format;
    uint32_t main_bytes, page_bytes, entry_below;
    std::vector<uint32_t> header;
    Entries list;
    Bytes opening;  // the first page bytes: signature and header fields
};

constexpr ReserveTableFormat kQgn14 = {{0xA6, 0xA5, 0x92, 0x81}, 4, 2, 4, false, 0x00, TablePlacement::kChunkData};
constexpr ReserveTableFormat kQgn25 = {{0x81, 0x92, 0xA5, 0xA7}, 4, 2, 4, true, 0x00, TablePlacement::kMainArea};
constexpr ReserveTableFormat kTessark = {{0x81, 0x7E}, 2, 1, 2, false, 0xFF, TablePlacement::kMainArea};

Entries Many(uint32_t count, uint32_t first) {
    Entries list;
    for (uint32_t k = 0; k < count; ++k) list.push_back({first + 3 * k, 1023 - k});
    return list;
}

const RoundTripCase kCases[] = {
    {"Qgn14",
     kQgn14,
     2048,
     2112,
     960,
     {2, 1021},
     {{5, 1022}, {961, 961}, {300, 1023}},
     {0xA6, 0xA5, 0x92, 0x81, 0x02, 0, 0, 0, 0xFD, 0x03, 0, 0}},
    // 70 entries run from the first chunk's data into the second's.
    {"Qgn14AcrossChunks", kQgn14, 2048, 2112, 960, {70, 953}, Many(70, 1), {0xA6, 0xA5, 0x92, 0x81, 70, 0, 0, 0}},
    {"Qgn25",
     kQgn25,
     2048,
     2112,
     1984,
     {1, 4095},
     {{9, 4095}, {2000, 2000}},
     {0x81, 0x92, 0xA5, 0xA7, 0, 0, 0, 1, 0, 0, 0x0F, 0xFF}},
    {"Tessark", kTessark, 2048, 2112, 1022, {3}, {{8, 1021}, {1010, 1010}, {1021, 1020}}, {0x81, 0x7E, 0x03, 0x00}},
};

// Failure messages name the case.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class ReserveTablePageRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ReserveTablePageRoundTrip, WhatIsWrittenReadsBack) {
    const RoundTripCase& c = GetParam();
    ReserveTablePage table;
    table.Configure(c.format, c.main_bytes, c.page_bytes, c.entry_below);
    Bytes page(c.page_bytes, 0x5A);
    table.Write(page.data(), c.header.data(), c.list.data(), static_cast<uint32_t>(c.list.size()));
    EXPECT_EQ(Bytes(page.begin(), page.begin() + c.opening.size()), c.opening);

    Entries expected;
    for (const auto& e : c.list)
        if (e.bad_blk < c.entry_below) expected.push_back(e);
    std::vector<uint32_t> header(c.header.size(), 0);
    Entries read(c.list.size() + 1);
    uint32_t count = 0;
    ASSERT_TRUE(table.Read(page.data(), header.data(), read.data(), static_cast<uint32_t>(read.size()), &count));
    EXPECT_EQ(header, c.header);
    ASSERT_EQ(count, expected.size());
    for (uint32_t k = 0; k < count; ++k) {
        EXPECT_EQ(read[k].bad_blk, expected[k].bad_blk) << "entry " << k;
        EXPECT_EQ(read[k].replace_blk, expected[k].replace_blk) << "entry " << k;
    }

    page[0] ^= 0x01;
    EXPECT_FALSE(table.Read(page.data(), header.data(), read.data(), static_cast<uint32_t>(read.size()), &count));
}

INSTANTIATE_TEST_SUITE_P(Formats, ReserveTablePageRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             return std::string(info.param.name);
                         });

// The chunk placement leaves each chunk's 16 spare bytes erased for the
// scheme's parity; the main-area placement leaves the whole spare area.
TEST(ReserveTablePage, SpareBytesStayErased) {
    ReserveTablePage chunks;
    chunks.Configure(kQgn14, 2048, 2112, 960);
    const Entries list = Many(70, 1);
    const uint32_t header[2] = {70, 953};
    Bytes page(2112, 0x5A);
    chunks.Write(page.data(), header, list.data(), static_cast<uint32_t>(list.size()));
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_EQ(Bytes(page.begin() + 528 * c + 512, page.begin() + 528 * (c + 1)), Bytes(16, 0xFF)) << "chunk " << c;

    ReserveTablePage main;
    main.Configure(kTessark, 2048, 2112, 1022);
    main.Write(page.data(), header, list.data(), static_cast<uint32_t>(list.size()));
    EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), Bytes(64, 0xFF));
}

// Entries beyond the page are left out, and the reader stops at the page's end.
TEST(ReserveTablePage, ATableLongerThanItsPageKeepsWhatFits) {
    ReserveTablePage table;
    table.Configure(kQgn25, 512, 528, 1984);
    const Entries list = Many(70, 1);  // 12 + 8 x 62 = 508 bytes fit
    EXPECT_TRUE(table.Fits(62));
    EXPECT_FALSE(table.Fits(63));
    const uint32_t header[2] = {70, 0};
    Bytes page(528, 0x00);
    table.Write(page.data(), header, list.data(), static_cast<uint32_t>(list.size()));
    uint32_t read_header[2] = {};
    Entries read(100);
    uint32_t count = 0;
    ASSERT_TRUE(table.Read(page.data(), read_header, read.data(), 100, &count));
    EXPECT_EQ(count, 62u);
    EXPECT_EQ(read[61].bad_blk, list[61].bad_blk);
    EXPECT_EQ(Bytes(page.begin() + 508, page.begin() + 512), Bytes(4, 0x00));
}

}  // namespace
