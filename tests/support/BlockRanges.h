// Block lists written as ranges: Range(0, 89) + Range(100, 999), or Span(100, 20) for 20 blocks from 100.
#pragma once

#include <cstdint>

#include "support/SchemeFixture.h"

namespace bbtest {

// Blocks first .. last, both included.
inline Blocks Range(uint32_t first, uint32_t last) {
    Blocks blocks;
    for (uint32_t b = first; b <= last; ++b) blocks.push_back(b);
    return blocks;
}

// `count` blocks from `first`.
inline Blocks Span(uint32_t first, uint32_t count) {
    Blocks blocks;
    for (uint32_t b = first; b < first + count; ++b) blocks.push_back(b);
    return blocks;
}

inline Blocks operator+(Blocks a, const Blocks& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace bbtest
