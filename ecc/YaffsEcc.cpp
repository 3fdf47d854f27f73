// YAFFS ECC, two streams interleaved.
//
// Per 256-byte stream: T = XOR of yaffs_column_parity over the bytes (bits 2..7
// are the column parities CP0..CP5); L = XOR of the indices i of the bytes with
// odd parity, L' = XOR of 255 - i over the same bytes. Output: bytes 0..7 and
// 14..15 are 0xFF; bytes 8..13 hold, from bit 7 down, pairs (stream A, stream B)
// of these quantities, nothing inverted:
//   8: L4' L3' L2' L1'     9: L0' CP4 CP2 CP0     10: L1 L0 CP5 CP3
//  11: CP1 L7' L6' L5'    12: 0 0 L7 L6          13: L5 L4 L3 L2
// For a sector of 16-bit words, stream A is the odd bit lines and stream B the
// even ones; EccGen_ZOV6B takes their sums straight from the sector.
#include "ecc/YaffsEcc.h"

#include "ecc/LineParity.h"

namespace {

constexpr size_t kStreamBytes = 256;
constexpr size_t kSectorBytes = 2 * kStreamBytes;
constexpr size_t kFirstCodeByte = 8;
constexpr size_t kCodeBytes = 6;
constexpr size_t kOutBytes = 16;
constexpr uint8_t kOddBitLines = 0xAA;
constexpr uint8_t kEvenBitLines = 0x55;

constexpr YaffsColumnParityTable BuildYaffsColumnTable() {
    YaffsColumnParityTable t{};
    for (unsigned b = 0; b < 256; ++b) {
        t.v[b] = static_cast<uint8_t>(ecc::ColumnParities(static_cast<uint8_t>(b)) << 2 | ecc::ByteParity(b));
    }
    return t;
}
// The 22 quantities of one stream as six 4-bit groups, one per code byte,
// first quantity in bit 3.
struct StreamCode {
    uint8_t nibble[kCodeBytes];
};

StreamCode CodeOf(uint32_t line, bool odd, uint8_t column) {
    const uint32_t l = line & 0xFF;
    const uint32_t lc = l ^ (odd ? 0xFFu : 0u);
    const uint32_t t = yaffs_column_parity[column];
    auto bit = [](uint32_t v, unsigned k) { return (v >> k) & 1u; };
    StreamCode c{};
    c.nibble[0] = static_cast<uint8_t>(lc >> 1 & 0xF);
    c.nibble[1] = static_cast<uint8_t>(bit(lc, 0) << 3 | bit(t, 6) << 2 | bit(t, 4) << 1 | bit(t, 2));
    c.nibble[2] = static_cast<uint8_t>(bit(l, 1) << 3 | bit(l, 0) << 2 | bit(t, 7) << 1 | bit(t, 5));
    c.nibble[3] = static_cast<uint8_t>(bit(t, 3) << 3 | (lc >> 5 & 0x7));
    c.nibble[4] = static_cast<uint8_t>(l >> 6 & 0x3);
    c.nibble[5] = static_cast<uint8_t>(l >> 2 & 0xF);
    return c;
}

void Pack(const StreamCode& a, const StreamCode& b, uint8_t* out) {
    for (size_t i = 0; i < kOutBytes; ++i) {
        out[i] = 0xFF;
    }
    for (size_t j = 0; j < kCodeBytes; ++j) {
        out[kFirstCodeByte + j] = static_cast<uint8_t>(ecc::Spread4(a.nibble[j]) << 1 | ecc::Spread4(b.nibble[j]));
    }
}

StreamCode StreamCodeOf(const uint8_t* stream) {
    const ecc::LineParity lp = ecc::ComputeLineParity(stream, kStreamBytes);
    return CodeOf(lp.line, lp.odd, lp.column);
}

// One bit line of a sector of 16-bit words: the parity of word i's bits under
// the mask equals that of its two bytes under the mask, so the word index is
// the byte index shifted right by one.
StreamCode BitLineCodeOf(const uint8_t* sector, uint8_t mask) {
    const ecc::LineParity lp = ecc::ComputeLineParity(sector, kSectorBytes, mask);
    const uint8_t column = mask == kOddBitLines ? ecc::OddBits16(lp.column16) : ecc::EvenBits16(lp.column16);
    return CodeOf(lp.line >> 1, lp.odd, column);
}

}  // namespace

extern const YaffsColumnParityTable yaffs_column_parity = BuildYaffsColumnTable();

void yaffs_ECCCalculate(const uint8_t* stream_a, const uint8_t* stream_b, uint8_t* out) {
    Pack(StreamCodeOf(stream_a), StreamCodeOf(stream_b), out);
}

void stream_split(const uint8_t* sector, uint8_t* stream_a, uint8_t* stream_b) {
    for (size_t i = 0; i < kStreamBytes; ++i) {
        const uint32_t w = static_cast<uint32_t>(sector[2 * i + 1]) << 8 | sector[2 * i];
        stream_a[i] = ecc::OddBits16(w);
        stream_b[i] = ecc::EvenBits16(w);
    }
}

void EccGen_ZOV6B(const uint8_t* sector, uint8_t* out) {
    Pack(BitLineCodeOf(sector, kOddBitLines), BitLineCodeOf(sector, kEvenBitLines), out);
}
