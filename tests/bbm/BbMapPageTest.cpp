// The Mixed style bad-block map page: the map written over an image page and
// read back for several devices and page indexes, the bytes of the image
// page it keeps, and a chunk whose parity fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "bbm/formats/BbMapPage.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;

struct MapCase {
    const char* name;
    uint32_t main_bytes, page_bytes, dev_blocks, page;
    bool last_block;
    Blocks bad;
};

const MapCase kCases[] = {
    {"SmallDevice", 2048, 2112, 1024, 0, false, {0, 3, 500, 1023}},
    {"LastBlock", 2048, 2112, 1024, 0, true, {12}},
    {"SecondChunk", 2048, 2112, 4096, 0, false, {1, 2047, 2048, 4095}},
    {"SecondPage", 2048, 2112, 16384, 1, false, {3, 8192, 8193, 12000, 16383}},
    {"SmallPage", 512, 528, 2048, 0, false, {7, 2047}},
};

// Failure messages name the case.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class BbMapPageRoundTrip : public ::testing::TestWithParam<MapCase> {};

TEST_P(BbMapPageRoundTrip, WhatIsWrittenReadsBack) {
    const MapCase& c = GetParam();
    BbMapPage map;
    map.Configure(c.main_bytes, c.page_bytes, c.dev_blocks);
    ASSERT_TRUE(map.ChunksFitMainArea());
    std::vector<BadBlockMgr::BadBlkTable> list;
    for (uint32_t b : c.bad) list.push_back({b, 0});
    Bytes page(c.page_bytes);
    for (size_t k = 0; k < page.size(); ++k) page[k] = static_cast<uint8_t>(k * 7 + 1);
    const Bytes image = page;
    map.Encode(page.data(), c.page, c.last_block, list.data(), static_cast<uint32_t>(list.size()));

    EXPECT_EQ(0, std::memcmp(page.data() + 514, c.last_block ? "Bbt0" : "1tbB", 4));
    EXPECT_EQ(page[513], image[513]);
    if (map.Chunks() > 1) {
        EXPECT_EQ(page[528 + 512], 0x01);
    }

    Blocks expected;
    const uint64_t first = uint64_t{c.page} * map.BlocksPerPage();
    for (uint32_t b : c.bad)
        if (b >= first && b < first + map.BlocksPerPage()) expected.push_back(b);
    std::vector<uint32_t> bad(map.MaxBadPerPage());
    uint32_t count = 0;
    ASSERT_TRUE(map.Decode(page.data(), c.page, bad.data(), &count));
    EXPECT_EQ(Blocks(bad.begin(), bad.begin() + count), expected);

    page[100] ^= 0x10;  // chunk 0 always holds blocks of the device
    EXPECT_FALSE(map.Decode(page.data(), c.page, bad.data(), &count));
}

INSTANTIATE_TEST_SUITE_P(Geometries, BbMapPageRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST(BbMapPage, APageWithoutTheSignatureIsNoMap) {
    BbMapPage map;
    map.Configure(2048, 2112, 1024);
    Bytes page(2112, 0xFF);
    map.Encode(page.data(), 0, false, nullptr, 0);
    page[515] = 'x';
    std::vector<uint32_t> bad(map.MaxBadPerPage());
    uint32_t count = 0;
    EXPECT_FALSE(map.Decode(page.data(), 0, bad.data(), &count));
}

}  // namespace
