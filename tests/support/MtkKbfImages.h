// Settings and images of the MediaTek feature-phone layouts (schemes 178 and
// 185) on this build's device (x16, 2048 + 64 bytes a page, 64 pages): the
// numbered partition settings, the byte view of an 8-bit device in which the
// generated pages are laid out, and an FMD 5 image with its map table and one
// file-system region.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ecc/MtkSpareEcc.h"
#include "base/ByteOrder.h"
#include "support/SchemeJob.h"

namespace test::mtk_kbf {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMain = 2048;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kBlockBytes = kPageBytes * 64;

struct Part {
    uint32_t start, size, attr = 0, max_blocks = 0;
};

// "Max Partitions" and "MTK Partition N Start" .. "MTK Partition N Max Blks".
inline Settings PartitionSettings(const std::vector<Part>& parts) {
    Settings s{{"Max Partitions", static_cast<uint32_t>(parts.size())}};
    for (uint32_t i = 0; i < parts.size(); ++i) {
        const std::string name = "MTK Partition " + std::to_string(i) + " ";
        s[name + "Start"] = parts[i].start;
        s[name + "Size"] = parts[i].size;
        s[name + "Attribute"] = parts[i].attr;
        s[name + "Max Blks"] = parts[i].max_blocks;
    }
    return s;
}

// The byte view of an 8-bit device: the two bytes of every 16-bit word exchanged.
inline Bytes View(Bytes page) {
    for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
}
// A little-endian value at byte `at` of the view, written into the image's words.
inline void PutView32(Bytes& image, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) image.at((at + i) ^ 1) = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t View32(const Bytes& view, size_t at) { return LoadLE32(&view[at]); }
inline uint32_t View16(const Bytes& view, size_t at) { return LoadLE16(&view[at]); }

// A generated page's version-1 spare: GetECCVal of each sector at 44 + 4k, the spare sum last.
inline void ExpectVersion1Spare(const Bytes& view) {
    for (uint32_t k = 0; k < 4; ++k) {
        Bytes code(4);
        GetECCVal(&view[512 * k], code.data());
        EXPECT_EQ(Bytes(view.begin() + kMain + 44 + 4 * k, view.begin() + kMain + 48 + 4 * k), code) << k;
    }
    uint32_t sum = 0;
    for (uint32_t i = kMain; i + 2 < kPageBytes; i += 2) sum += LoadLE16(&view[i]);
    EXPECT_EQ(View16(view, kPageBytes - 2), sum & 0xFFFF);
}

// 21 bad blocks, one more than a socket may have.
inline std::vector<uint32_t> TooManyBadBlocks() {
    std::vector<uint32_t> b;
    for (uint32_t k = 0; k < 21; ++k) b.push_back(600 + k);
    return b;
}

// Whole jobs of the feature-phone layouts.
class KbfJob : public SchemeJobTest {
protected:
    // Every socket's flash holds the image blocks where `placed` puts them,
    // the generated pages at `generated` (their contents are the other
    // tests' business) and nothing else.
    void ExpectEverySocket(const BlockPlacement& placed, const std::vector<std::pair<uint32_t, uint32_t>>& generated) {
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
            PageMap pages;
            for (const auto& at : generated) pages[at] = Flash(dut, at.first, at.second);
            ExpectFlash(dut, placed, pages);
        }
    }
};

// ---- FMD 4, format 2 ----
// Two header blocks; partition 1 the FOTA block; partition 2 with a window of
// six blocks; partition 4 with a block table. The file system: logical 20
// on, physical 40 on, two regions, 20 blocks; the map table in image block
// 42 page 1, the pattern template in page 0 before it.
inline const std::vector<Part> kFmd4Parts = {{2, 3}, {5, 1}, {6, 4, 0x09, 6}, {10, 3, 0x02}, {13, 2, 0x01}};
inline const uint64_t kFmd4Table = uint64_t{42} * kBlockBytes + kPageBytes;

inline Settings Fmd4Settings() {
    Settings s = PartitionSettings(kFmd4Parts);
    s["Feature set"] = 2;
    s["Map Table Offset"] = static_cast<uint32_t>(kFmd4Table);
    s["FielSystem Start Block"] = 20;
    s["FielSystem Start Physical Block"] = 40;
    s["FileSystem Physical number of Blocks"] = 512;
    return s;
}
inline Bytes Fmd4Image() {
    Bytes image = SchemeJobTest::RandomImage(43);
    PutView32(image, kFmd4Table, 20);
    for (uint32_t j = 0; j < 20; ++j) PutView32(image, kFmd4Table + 4 + 4 * j, j < 10 ? j : 230 + j);
    return image;
}

// ---- FMD 5 ----
constexpr uint32_t kMapTableMain = 40 * 64 * kMain;  // main-data offset of the map table
constexpr uint32_t kExAddr = kMain - 100;           // the ex-header: 100 bytes before the end of page 0

inline uint64_t MainToImage(uint64_t o) { return o + (o / kMain) * (kPageBytes - kMain); }

// Format 1, FMD 5, the ex-header in blocks 4 and 5.
inline Settings Fmd5Settings(const std::vector<Part>& parts) {
    Settings s = PartitionSettings(parts);
    s["Feature set"] = 1;
    s["FMD Version"] = 0x500;
    s["Map Table Offset"] = kMapTableMain;
    s["Ex-Header Block"] = 4 | 5u << 16;
    s["Ex-Header Addr"] = kExAddr;
    return s;
}

// 44 random blocks; the map table in block 40 names blocks 0 .. 199 in
// order; one region at logical `region_block`: one lead block, two groups, 16
// entries (block 100 + t, group t % 2), 8 data blocks, reserved entries from
// 10, a 64-byte mapping table.
inline Bytes Fmd5Image(uint32_t region_block) {
    Bytes image = SchemeJobTest::RandomImage(44);
    PutView32(image, kMapTableMain, 200);
    for (uint32_t k = 0; k < 200; ++k) PutView32(image, MainToImage(kMapTableMain + 4 + 4 * k), k);
    const uint64_t region = uint64_t{region_block} * kBlockBytes;
    const uint32_t header[12] = {1, 2, 16, 8, 0, 10, 0, 64, 0, 0, 0, 0};
    for (uint32_t w = 0; w < 12; ++w) PutView32(image, region + 4 * w, header[w]);
    for (uint32_t t = 0; t < 16; ++t) PutView32(image, region + 48 + 4 * t, (100 + t) << 8 | (t % 2));
    return image;
}

}  // namespace test::mtk_kbf
