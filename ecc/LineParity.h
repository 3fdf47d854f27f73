// Line and column parities of a run of bytes: the sums that every Hamming-type
// sector code in this folder is packed from.
//
// Over bytes d[0..n-1], each first ANDed with a bit mask:
//   column   XOR of all bytes; bit b is the parity of bit position b.
//   column16 XOR of the run taken as 16-bit words, even-index bytes in the low
//            byte, odd-index bytes in the high byte (column = low ^ high).
//   odd      parity of all bits of the run (XOR of the byte parities).
//   line     XOR of the indices i of the bytes with odd parity. Bit k of line
//            is the parity of all bits of the bytes whose index has bit k set;
//            the parity of those with bit k clear is that bit XOR odd.
// Computed 64 bytes per step on 64-bit words (no per-bit or per-byte work
// except for a tail shorter than 64 bytes), so a 512-byte sector costs about a
// hundred word operations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ecc {

struct LineParity {
    uint32_t line;
    uint16_t column16;
    uint8_t column;
    bool odd;

    // line with every index complemented over `bits` index bits: the XOR of
    // the complemented indices, whose bit k is the parity of the bytes with
    // index bit k clear.
    uint32_t LineClear(unsigned bits) const { return line ^ (odd ? (1u << bits) - 1u : 0u); }
};

LineParity ComputeLineParity(const uint8_t* data, size_t length, uint8_t mask = 0xFF);

// The position parities of a block of 2^(bits - 3) bytes, bit j of byte i at
// position p = 8 i + j: bit k of `odd` is the parity of the bits whose
// position has bit k set, of `even` of those with bit k clear (k < bits).
struct PositionParities {
    uint32_t odd;
    uint32_t even;
    bool overall;
};
PositionParities ComputePositionParities(const uint8_t* data, size_t bytes, unsigned bits);

// Bit j (j = 0..5) = parity of x AND kColumnMask[j]: CP0 .. CP5, the column
// parities over the bit positions with bit position bit 0, 1, 2 clear / set.
inline constexpr uint8_t kColumnMask[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
enum : unsigned { kCp0, kCp1, kCp2, kCp3, kCp4, kCp5 };

constexpr bool ByteParity(uint32_t x) {
    x ^= x >> 4;
    return (0x6996u >> (x & 0xF)) & 1u;
}

constexpr bool Parity32(uint32_t x) {
    x ^= x >> 16;
    x ^= x >> 8;
    return ByteParity(x & 0xFF);
}

struct ColumnParityTable {
    uint8_t cp[256];
};
constexpr ColumnParityTable BuildColumnParityTable() {
    ColumnParityTable t{};
    for (unsigned x = 0; x < 256; ++x) {
        for (unsigned j = 0; j < 6; ++j) {
            t.cp[x] = static_cast<uint8_t>(t.cp[x] | ByteParity(x & kColumnMask[j]) << j);
        }
    }
    return t;
}
inline constexpr ColumnParityTable kColumnParityTable = BuildColumnParityTable();

constexpr uint8_t ColumnParities(uint8_t x) { return kColumnParityTable.cp[x]; }

// The bits of a 4-bit value at the even positions of an 8-bit value, of an
// 8-bit value at the even positions of a 16-bit value.
constexpr uint8_t Spread4(uint32_t x) {
    x &= 0xF;
    x = (x | x << 2) & 0x33;
    x = (x | x << 1) & 0x55;
    return static_cast<uint8_t>(x);
}
constexpr uint16_t Spread8(uint32_t x) {
    x &= 0xFF;
    x = (x | x << 4) & 0x0F0F;
    x = (x | x << 2) & 0x3333;
    x = (x | x << 1) & 0x5555;
    return static_cast<uint16_t>(x);
}

// The odd bits of a 16-bit value (bit 2k + 1 to bit k), and the even bits.
constexpr uint8_t OddBits16(uint32_t x) {
    x = (x >> 1) & 0x5555;
    x = (x | x >> 1) & 0x3333;
    x = (x | x >> 2) & 0x0F0F;
    x = (x | x >> 4) & 0x00FF;
    return static_cast<uint8_t>(x);
}
constexpr uint8_t EvenBits16(uint32_t x) { return OddBits16(x << 1); }

}  // namespace ecc
