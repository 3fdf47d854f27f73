// The FlashFX block map page as an x16 device of this build's page size
// stores it, for the FlashFX scheme tests: built from the format's fields,
// independently of the scheme's own builder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "bbm/formats/FlashFxBlockMap.h"
#include "ecc/DclEcc.h"
#include "ecc/MonahansEcc.h"
#include "base/ByteOrder.h"

namespace flashfxtest {

using Bytes = std::vector<uint8_t>;
using Entries = std::vector<std::pair<uint32_t, uint32_t>>;  // map index, value

enum class Spare { kPlain, kV41, kOmap, kMonahans };

constexpr uint32_t kMain = 2048;
constexpr uint32_t kPage = 2112;

inline uint32_t OddParity(uint32_t value, int bit) {
    const uint32_t mask = 1u << bit;
    value &= ~mask;
    return __builtin_popcount(value) % 2 == 0 ? value | mask : value;
}

// The three header fields as stored, parity bits included.
struct Header {
    uint32_t data_blocks;
    uint32_t block_size;
    uint32_t reserve;
};

// Copy 0 or 1 of a BMP page with the given header; the spare area as the member leaves it.
inline Bytes BmpPage(const Header& header, const Entries& entries, int copy, Spare spare) {
    Bytes page(kPage, 0xFF);
    const uint8_t signature[] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    std::copy(std::begin(signature), std::end(signature), page.begin());
    for (size_t at : {8, 16}) StoreLE32(&page[at], header.data_blocks);
    for (size_t at : {12, 20}) StoreLE16(&page[at], static_cast<uint16_t>(header.block_size));
    StoreLE16(&page[14], copy == 0 ? 0 : 0xFFFF);
    StoreLE16(&page[22], 2048);
    for (size_t at : {26, 28}) StoreLE16(&page[at], static_cast<uint16_t>(header.reserve));
    for (const auto& [k, value] : entries) StoreLE32(&page[32 + 4 * k], value);
    uint8_t code[3];
    DclEccGenerate(page.data(), 512, code);
    for (size_t b = 0; b < kMain; b += 2) std::swap(page[b], page[b + 1]);
    // The spare offsets are those of the x8 view; the page as sent has each pair exchanged.
    if (spare == Spare::kV41) {
        page[kMain + 7] = 0x0F;
        for (size_t b = 0; b < 3; ++b) page[kMain + ((12 + b) ^ 1)] = page[kMain + ((8 + b) ^ 1)] = code[b];
    } else if (spare == Spare::kOmap) {
        page[kMain + 2] = 0x00;
    } else if (spare == Spare::kMonahans) {
        for (size_t j = 0; j < 4; ++j) {
            uint8_t ecc[6];
            ECC_Monahans_6BYTE(page.data() + 512 * j, ecc, 2);
            for (size_t b = 0; b < 6; ++b) page[kMain + 40 + 6 * j + (b ^ 1)] = ecc[b];
        }
    }
    return page;
}

// The Pro schemes' page: a `dev_blocks` device with `reserve` blocks and 128 KB blocks.
inline Bytes BmpPage(uint32_t dev_blocks, uint32_t reserve, const Entries& entries, int copy, Spare spare) {
    return BmpPage({OddParity(dev_blocks - reserve, 31), OddParity(17, 15), OddParity(reserve, 15)}, entries, copy,
                   spare);
}

}  // namespace flashfxtest
