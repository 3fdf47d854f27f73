// The partitioned image header in an image's block 0, as the multi-partition
// schemes read it: byte 4 the count; at byte 512 + 16 p partition p's
// {LStart, LSize, PStart, PSize}; at byte 752 + p its flag (1: UBI). All
// numbers low byte first; on a 16-bit device the 240 table bytes lie swapped
// in byte pairs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace test {

struct ImagePartition {
    uint32_t lstart, lsize, pstart, psize;
    bool ubi;
};

inline void WritePartitionedHeader(std::vector<uint8_t>& image, uint32_t count,
                                   const std::vector<ImagePartition>& entries, bool word_swapped) {
    auto put = [](uint8_t* p, uint32_t v) {
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
    };
    put(&image[4], count);
    uint8_t table[240] = {};
    for (size_t p = 0; p < entries.size(); ++p) {
        put(table + 16 * p, entries[p].lstart);
        put(table + 16 * p + 4, entries[p].lsize);
        put(table + 16 * p + 8, entries[p].pstart);
        put(table + 16 * p + 12, entries[p].psize);
        image[752 + p] = entries[p].ubi ? 1 : 0;
    }
    if (word_swapped)
        for (int j = 0; j < 240; j += 2) std::swap(table[j], table[j + 1]);
    std::copy(std::begin(table), std::end(table), image.begin() + 512);
}

}  // namespace test
