// Parity word of the EFFS list page.
//
// The XOR, over every set bit of the area, of (n + 1) x 0xFFFF modulo 2^32,
// n = 8 x byte index + bit position (bit 0 = least significant). The area is
// length / 4 whole 32-bit words; trailing bytes do not take part.
// For n <= 65535 the value is n << 16 | (0xFFFF - n), so over the first 8192
// bytes the upper half is the XOR of the set bits' n, (line << 3) XOR the XOR
// of the odd columns' bit positions, and the lower half is the upper half
// inverted when the number of set bits is odd. Bytes beyond 8192 (never used
// by the list page) are summed bit by bit.
#include "ecc/EffsParityWord.h"

#include "ecc/LineParity.h"
#include "base/ByteOrder.h"

namespace {

constexpr uint32_t kWordBytes = 4;
constexpr uint32_t kSplitBytes = 8192;  // bytes whose bit numbers n are at most 65535
constexpr unsigned kBitIndexShift = 3;
constexpr uint32_t kHalf = 0xFFFF;

uint32_t ColumnPositions(uint8_t column) {
    uint32_t x = 0;
    for (uint32_t b = 0; b < 8; ++b) {
        x ^= b & (0u - ((column >> b) & 1u));
    }
    return x;
}

uint32_t SplitRangeWord(const uint8_t* data, uint32_t length) {
    const ecc::LineParity lp = ecc::ComputeLineParity(data, length);
    const uint32_t upper = (lp.line << kBitIndexShift ^ ColumnPositions(lp.column)) & kHalf;
    const uint32_t lower = upper ^ (lp.odd ? kHalf : 0u);
    return upper << 16 | lower;
}

uint32_t BitwiseWord(const uint8_t* data, uint32_t first, uint32_t end) {
    uint32_t w = 0;
    for (uint32_t i = first; i < end; ++i) {
        for (uint32_t b = 0; b < 8; ++b) {
            if ((data[i] >> b) & 1u) {
                w ^= (8 * i + b + 1) * kHalf;
            }
        }
    }
    return w;
}

}  // namespace

void CalculateECC_SpareArea(uint8_t* out, const uint8_t* data, uint32_t length) {
    const uint32_t bytes = length / kWordBytes * kWordBytes;
    const uint32_t split = bytes < kSplitBytes ? bytes : kSplitBytes;
    StoreLE32(out, SplitRangeWord(data, split) ^ BitwiseWord(data, split, bytes));
}
