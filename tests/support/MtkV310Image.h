// The download image of "MTK KBF/RU7/GV3 Style V310" (232) on this build's
// device (x16), or with `x8` on the 8-bit device of the same geometry: the IM
// header, the boot-region and image tables, the control information (the block
// index list) and one file-system region, each field a test may spoil.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/MtkKbfImages.h"

namespace test::mtk_kbf::v310 {

// Where the structures lie in image block 0 (main-data offsets).
constexpr uint32_t kBootTableAt = 64, kImageTableAt = 128, kControlAt = 1024;

struct Rec {
    uint32_t start, blocks, flags, reserve;
};

// The image's layout: boot regions 1..2 and 3..4 (reserve 4); the CBR image
// at 5 (6 blocks stored, CBR count 2: 4 blocks); image 1 at 11 with a table
// (reserve 5); the U-image at 14; image 3 at 16, rotated with a table; the
// B-image at 19; the file-system image at 20: one region of a lead block, a
// mapping-table block and 8 data blocks (entries 200 + t, group t % 2,
// reserved from 10). The block index list names 0..9, then 20 on (index k,
// k >= 10, is block k + 10).
struct Layout {
    uint32_t header[12] = {2048 | 128u << 16, 0, 16, 0x500 | 3u << 16, 1, 0, 0, 0, kBootTableAt, kImageTableAt, kControlAt, 0};
    std::vector<Rec> boot = {{1, 2, 0, 0}, {3, 2, 0, 4}};
    std::vector<Rec> images = {{5, 6, 0, 0},     {11, 3, 0x01, 5}, {14, 2, 0x10, 0},
                               {16, 3, 0x41, 0}, {19, 1, 0x80, 0}, {20, 10, 0x04, 0}};
    uint32_t cbr_count = 2;
    std::vector<uint32_t> index_list;
    uint32_t region[12] = {1, 2, 16, 8, 0, 10, 0, 64, 0, 0, 0, 0};
    std::vector<uint32_t> entries;
    Layout() {
        for (uint32_t k = 0; k < 300; ++k) index_list.push_back(k < 10 ? k : k + 10);
        for (uint32_t t = 0; t < 16; ++t) entries.push_back((200 + t) << 8 | (t % 2));
    }
    // `x8`: for an 8-bit device, whose image bytes are the view itself.
    Bytes Image(bool x8 = false) const {
        Bytes image = SchemeJobTest::RandomImage(30);
        uint32_t h[12];
        std::copy(header, header + 12, h);
        h[11] = static_cast<uint32_t>(boot.size()) | static_cast<uint32_t>(images.size()) << 16;
        auto at = [&](uint64_t offset, uint32_t v) {
            if (x8) {
                StoreLE32(&image.at(offset), v);
            } else {
                PutView32(image, offset, v);
            }
        };
        auto put = [&](uint64_t main_offset, uint32_t v) { at(MainToImage(main_offset), v); };
        if (x8) {
            // Spare bytes 0 and 1 of page 0 go to page bytes 512, 513, where the mark is checked.
            for (uint32_t b = 0; b < 30; ++b) image[b * kBlockBytes + kMain] = image[b * kBlockBytes + kMain + 1] = 0xFF;
        }
        for (uint32_t w = 0; w < 12; ++w) put(4 * w, h[w]);
        auto records = [&](uint32_t at, const std::vector<Rec>& rs) {
            for (const Rec& r : rs) {
                for (uint32_t v : {r.start, r.blocks, r.flags, r.reserve}) put(at, v), at += 4;
            }
        };
        records(kBootTableAt, boot);
        records(kImageTableAt, images);
        put(kControlAt, static_cast<uint32_t>(index_list.size()));
        for (uint32_t k = 0; k < index_list.size(); ++k) put(kControlAt + 4 + 4 * k, index_list[k]);
        at(uint64_t{images[0].start} * kBlockBytes + 20, cbr_count);
        const uint64_t fs = uint64_t{20} * kBlockBytes;
        for (uint32_t w = 0; w < 12; ++w) at(fs + 4 * w, region[w]);
        for (uint32_t t = 0; t < entries.size(); ++t) at(fs + 48 + 4 * t, entries[t]);
        return image;
    }
};

}  // namespace test::mtk_kbf::v310
