#include "ecc/LineParity.h"

#include "base/ByteOrder.h"

namespace ecc {
namespace {

constexpr size_t kStepBytes = 64;

inline uint64_t LoadLE64(const uint8_t* p) { return static_cast<uint64_t>(LoadLE32(p + 4)) << 32 | LoadLE32(p); }

inline uint32_t Parity64(uint64_t x) {
    x ^= x >> 32;
    x ^= x >> 16;
    x ^= x >> 8;
    return ByteParity(static_cast<uint32_t>(x & 0xFF));
}

// Bytes at odd, at 2/3 mod 4 and at 4..7 mod 8 positions of a little-endian
// 64-bit word: their parities are line bits 0, 1 and 2.
constexpr uint64_t kByteIndexBit0 = 0xFF00FF00FF00FF00ull;
constexpr uint64_t kByteIndexBit1 = 0xFFFF0000FFFF0000ull;
constexpr uint64_t kByteIndexBit2 = 0xFFFFFFFF00000000ull;

}  // namespace

LineParity ComputeLineParity(const uint8_t* data, size_t length, uint8_t mask) {
    const uint64_t mask64 = 0x0101010101010101ull * mask;
    uint64_t total = 0;
    // XOR of the words with word index bit 0, 1, 2 set (line bits 3, 4, 5).
    uint64_t words1 = 0, words2 = 0, words4 = 0;
    uint32_t steps = 0;  // XOR of the indices of the 64-byte steps with odd parity
    const size_t full_steps = length / kStepBytes;
    for (size_t s = 0; s < full_steps; ++s) {
        const uint8_t* p = data + s * kStepBytes;
        const uint64_t w0 = LoadLE64(p) & mask64, w1 = LoadLE64(p + 8) & mask64;
        const uint64_t w2 = LoadLE64(p + 16) & mask64, w3 = LoadLE64(p + 24) & mask64;
        const uint64_t w4 = LoadLE64(p + 32) & mask64, w5 = LoadLE64(p + 40) & mask64;
        const uint64_t w6 = LoadLE64(p + 48) & mask64, w7 = LoadLE64(p + 56) & mask64;
        const uint64_t t23 = w2 ^ w3, t67 = w6 ^ w7;
        const uint64_t hi4 = w4 ^ w5 ^ t67;
        const uint64_t step_total = w0 ^ w1 ^ t23 ^ hi4;
        words1 ^= w1 ^ w3 ^ w5 ^ w7;
        words2 ^= t23 ^ t67;
        words4 ^= hi4;
        total ^= step_total;
        steps ^= static_cast<uint32_t>(s) & (0u - Parity64(step_total));
    }

    LineParity r{};
    r.line = Parity64(total & kByteIndexBit0) | Parity64(total & kByteIndexBit1) << 1 |
             Parity64(total & kByteIndexBit2) << 2 | Parity64(words1) << 3 | Parity64(words2) << 4 |
             Parity64(words4) << 5 | steps << 6;
    uint32_t odd = Parity64(total);
    uint64_t folded = total ^ total >> 32;
    folded ^= folded >> 16;
    uint32_t column16 = static_cast<uint32_t>(folded & 0xFFFF);

    for (size_t i = full_steps * kStepBytes; i < length; ++i) {
        const uint8_t v = data[i] & mask;
        const uint32_t p = ByteParity(v);
        r.line ^= static_cast<uint32_t>(i) & (0u - p);
        odd ^= p;
        column16 ^= static_cast<uint32_t>(v) << (i & 1 ? 8 : 0);
    }
    r.odd = odd != 0;
    r.column16 = static_cast<uint16_t>(column16);
    r.column = static_cast<uint8_t>(column16 ^ column16 >> 8);
    return r;
}

PositionParities ComputePositionParities(const uint8_t* data, size_t bytes, unsigned bits) {
    const LineParity lp = ComputeLineParity(data, bytes);
    const uint32_t cp = ColumnParities(lp.column);
    auto bit = [cp](unsigned j) { return (cp >> j) & 1u; };
    PositionParities p{};
    // Positions below bit 3 name the bit within a byte: column parities; the
    // higher ones the byte index: line parities.
    p.odd = bit(kCp1) | bit(kCp3) << 1 | bit(kCp5) << 2 | lp.line << 3;
    p.even = bit(kCp0) | bit(kCp2) << 1 | bit(kCp4) << 2 | lp.LineClear(bits - 3) << 3;
    p.overall = lp.odd;
    return p;
}

}  // namespace ecc
