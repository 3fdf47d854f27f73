#include "ecc/ToolsCalculateEcc.h"

#include "ecc/LineParity.h"

namespace ecc {

namespace {

constexpr unsigned kMaxIndexBits = 7;  // 128 bytes

unsigned IndexBits(uint32_t n) {
    unsigned bits = 0;
    while (bits < kMaxIndexBits && (1u << bits) < n) ++bits;
    return bits;
}

}  // namespace

uint32_t tools_calculate_ecc(const uint8_t* data, uint32_t n) {
    const LineParity sums = ComputeLineParity(data, n);
    const unsigned bits = IndexBits(n);
    const uint32_t set = sums.line;
    const uint32_t clear = sums.LineClear(bits);
    // Lj' at bit 2j, Lj at bit 2j + 1 of the line-parity bits.
    const uint32_t lines = Spread8(clear) | static_cast<uint32_t>(Spread8(set)) << 1;
    return uint32_t{ColumnParities(sums.column)} << 16 | (lines & ((1u << 2 * bits) - 1u));
}

}  // namespace ecc
