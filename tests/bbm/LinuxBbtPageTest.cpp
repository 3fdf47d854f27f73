// The Linux-style bad-block table page: the two-bit map written and read back
// in each placement, the reader's view of odd field values, and the record.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/formats/LinuxBbtPage.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using linuxbbt::MapPlacement;

Blocks ReadBack(const Bytes& page, MapPlacement placement, uint32_t map_bytes) {
    Blocks bad;
    linuxbbt::ForEachBadBlock(page.data(), static_cast<uint32_t>(page.size()), placement, map_bytes,
                              [&](uint32_t b) { bad.push_back(b); });
    return bad;
}

TEST(LinuxBbtPage, MapRoundTripsInEveryPlacement) {
    const Blocks bad = {0, 5, 6, 7, 10, 11, 15, 2047, 2048, 4095};
    std::vector<BadBlockMgr::BadBlkTable> list;
    for (uint32_t b : bad) list.push_back({b, 0});
    list.push_back({4096, 0});  // beyond the device: no field
    for (MapPlacement placement : {MapPlacement::Contiguous, MapPlacement::SkipSpares, MapPlacement::TwoSectors}) {
        Bytes page(2112, 0xFF);
        linuxbbt::WriteMap(page.data(), placement, list.data(), static_cast<uint32_t>(list.size()), 4096);
        EXPECT_EQ(ReadBack(page, placement, 1024), bad);
        // Fields sit at b mod 4: blocks 5, 6, 7 in byte 1, 10 and 11 in byte 2, 15 in byte 3.
        EXPECT_EQ(page[1], 0x03);
        EXPECT_EQ(page[2], 0x0F);
        EXPECT_EQ(page[3], 0x3F);
        EXPECT_EQ(page[linuxbbt::MapByteOffset(placement, 511)], 0x3F);
        EXPECT_EQ(page[linuxbbt::MapByteOffset(placement, 512)], 0xFC);
    }
    EXPECT_EQ(linuxbbt::MapByteOffset(MapPlacement::SkipSpares, 512), 528u);
    EXPECT_EQ(linuxbbt::MapByteOffset(MapPlacement::SkipSpares, 1024), 1056u);
    EXPECT_EQ(linuxbbt::MapByteOffset(MapPlacement::TwoSectors, 1024), 1040u);
    EXPECT_EQ(linuxbbt::MapEnd(MapPlacement::SkipSpares, 4096), 1040u);
    EXPECT_EQ(linuxbbt::MapBytes(1022), 256u);
}

// The little-endian controller's copy of a big-endian target's table: the
// contiguous map with each 32-bit word's bytes reversed, read back the same way.
TEST(LinuxBbtPage, MapWithReversedWordsRoundTripsAndHoldsTheContiguousMapWordByWord) {
    const Blocks bad = {0, 5, 6, 7, 10, 11, 15, 300, 1021, 4095};
    std::vector<BadBlockMgr::BadBlkTable> list;
    for (uint32_t b : bad) list.push_back({b, 0});
    list.push_back({4096, 0});  // beyond the device: no field
    Bytes contiguous(1024, 0xFF);
    linuxbbt::WriteMap(contiguous.data(), MapPlacement::Contiguous, list.data(), static_cast<uint32_t>(list.size()),
                       4096);
    Bytes reversed(1024, 0xFF);
    linuxbbt::WriteMap(reversed.data(), MapPlacement::ReversedWords, list.data(), static_cast<uint32_t>(list.size()),
                       4096);
    for (size_t at = 0; at < contiguous.size(); ++at) EXPECT_EQ(reversed[at], contiguous[at ^ 3]) << at;
    // Blocks 0..15 in the first word: 15 in byte 0, 10 and 11 in byte 1, 5..7 in byte 2, 0 in byte 3.
    EXPECT_EQ(reversed[0], 0x3F);
    EXPECT_EQ(reversed[1], 0x0F);
    EXPECT_EQ(reversed[2], 0x03);
    EXPECT_EQ(reversed[3], 0xFC);
    EXPECT_EQ(ReadBack(reversed, MapPlacement::ReversedWords, 1024), bad);
    // A device whose map ends inside a word: the reader stops at its last field.
    Bytes small(8, 0xFF);
    const BadBlockMgr::BadBlkTable listed[] = {{4, 0}, {17, 0}, {18, 0}};
    linuxbbt::WriteMap(small.data(), MapPlacement::ReversedWords, listed, 3, 18);
    EXPECT_EQ(small, (Bytes{0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xF3}));
    EXPECT_EQ(ReadBack(small, MapPlacement::ReversedWords, linuxbbt::MapBytes(18)), (Blocks{4, 17}));
    EXPECT_EQ(linuxbbt::MapEnd(MapPlacement::ReversedWords, 18), 8u);
    EXPECT_EQ(linuxbbt::MapEnd(MapPlacement::ReversedWords, 4096), 1024u);
}

TEST(LinuxBbtPage, ReaderTakesOnlyClearedFieldsAndStaysInThePage) {
    Bytes page(600, 0xFF);
    page[0] = 0x7F;  // field 3 = 01: good
    page[1] = 0x3F;  // field 3 = 00: block 7
    page[2] = 0xA5;  // 10, 01, 10, 01: good
    page[3] = 0x00;  // blocks 12 .. 15
    EXPECT_EQ(ReadBack(page, MapPlacement::Contiguous, 4), (Blocks{7, 12, 13, 14, 15}));
    EXPECT_EQ(ReadBack(page, MapPlacement::Contiguous, 2), (Blocks{7}));
    // Sector 0's spare bytes hold no map byte when the map skips them; a map
    // that would lie past the page is read only as far as the page goes.
    page[520] = 0xFC;
    EXPECT_EQ(ReadBack(page, MapPlacement::SkipSpares, 1024), (Blocks{7, 12, 13, 14, 15}));
    EXPECT_EQ(ReadBack(page, MapPlacement::Contiguous, 1024), (Blocks{7, 12, 13, 14, 15, 4 * 520}));
}

TEST(LinuxBbtPage, SignatureRecord) {
    uint8_t record[7];
    linuxbbt::WriteRecord(record, linuxbbt::Table::Main, linuxbbt::kRecordBytes);
    EXPECT_EQ(Bytes(record, record + 7), (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));
    EXPECT_TRUE(linuxbbt::HasRecord(record, linuxbbt::Table::Main));
    EXPECT_FALSE(linuxbbt::HasRecord(record, linuxbbt::Table::Mirror));
    record[5] = 0x00;  // "Bbt0", 0x01 and another byte: not a table
    EXPECT_FALSE(linuxbbt::HasRecord(record, linuxbbt::Table::Main));
    uint8_t mirror[7] = {0, 0, 0, 0, 0, 0, 0x77};
    linuxbbt::WriteRecord(mirror, linuxbbt::Table::Mirror, linuxbbt::kShortRecordBytes);
    EXPECT_EQ(Bytes(mirror, mirror + 7), (Bytes{0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0x77}));
    EXPECT_TRUE(linuxbbt::HasRecord(mirror, linuxbbt::Table::Mirror));
}

}  // namespace
