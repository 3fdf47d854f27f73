// Images and settings of the MediaTek partition layouts ("MTK File Trans
// format", "MTK NAND FDM 4.5"): the sixteen "MTK Partition N ..." settings and
// an image that carries the file-system map table where the layout reads it.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ecc/MtkSpareEcc.h"
#include "base/ByteOrder.h"

namespace mtktest {

constexpr uint32_t UNUSED = 0xFFFFFFFF;

struct Partition {
    uint32_t start = UNUSED, size = 0, codeflag = 1, flag = 0, max_blocks = 0;
};

// The settings of sixteen partitions, those not given unused (start all ones).
// `flag` is named `flag_name` ("MFlag" or "MRFlag"); "Max blocks" only when
// `max_blocks`.
inline std::map<std::string, uint32_t> PartitionSettings(const std::vector<Partition>& parts, const char* flag_name,
                                                         bool max_blocks) {
    std::map<std::string, uint32_t> s;
    for (uint32_t n = 0; n < 16; ++n) {
        const Partition p = n < parts.size() ? parts[n] : Partition{};
        const std::string name = "MTK Partition " + std::to_string(n + 1) + " ";
        s[name + "Start"] = p.start;
        s[name + "Size"] = p.size;
        s[name + "CodeFlag"] = p.codeflag;
        s[name + flag_name] = p.flag;
        if (max_blocks) s[name + "Max blocks"] = p.max_blocks;
    }
    return s;
}

// `blocks` pseudo-random blocks of `block_bytes` whose pages' first spare
// byte is 0xFF (no bad-block mark), with the map `table` at image byte `at`.
inline std::vector<uint8_t> Image(uint32_t blocks, uint32_t page_bytes, uint32_t main_bytes, uint32_t pages,
                                  uint64_t table_at, const std::vector<uint32_t>& table, uint32_t seed = 5) {
    std::vector<uint8_t> image(size_t{blocks} * pages * page_bytes);
    std::mt19937 rng(seed);
    for (auto& b : image) b = static_cast<uint8_t>(rng());
    for (size_t p = 0; p < size_t{blocks} * pages; ++p) image[p * page_bytes + main_bytes] = 0xFF;
    for (size_t j = 0; j < table.size(); ++j) StoreLE32(&image.at(table_at + 4 * j), table[j]);
    return image;
}

// GetECCVal of one 512-byte sector.
inline std::vector<uint8_t> Ecc(const uint8_t* sector) {
    std::vector<uint8_t> out(4);
    GetECCVal(sector, out.data());
    return out;
}

// The version-1 spare of a generated normal page of `main` + `spare` bytes:
// four sector codes at spare 44 and the spare sum in the last two bytes.
inline void ExpectNormalSpare(const std::vector<uint8_t>& page, uint32_t main, uint32_t spare) {
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(std::vector<uint8_t>(page.begin() + main + 44 + 4 * k, page.begin() + main + 48 + 4 * k),
                  Ecc(&page[512 * k]))
            << "sector " << k;
    }
    uint32_t sum = 0;
    for (uint32_t i = main; i + 2 < main + spare; i += 2) sum += LoadLE16(&page[i]);
    EXPECT_EQ(LoadLE16(&page[main + spare - 2]), static_cast<uint16_t>(sum));
}

}  // namespace mtktest
