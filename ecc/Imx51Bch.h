// The i.MX51 NAND controller's BCH codes over GF(2^13), p(x) = x^13 + x^4 +
// x^3 + x + 1 (generators in ecc/BchGf201B.h), as its boot ROM checks them:
//
//   ECC_Skip_MX51_14BYTE   t = 8, 524 data bytes, 104 parity bits, 14 bytes stored
//   ECC_Skip_iMX51_8BYTE   t = 4, 520 data bytes,  52 parity bits,  8 bytes
//
// Bit order: the data are 16-bit little-endian words, each taken from its most
// significant bit, every bit complemented; the first bit is the highest-degree
// coefficient. The parity r(x) = x^r d(x) mod g(x) is complemented, written from
// its highest coefficient and padded with 1 bits to whole 16-bit words, which are
// stored little-endian from their top bit. Data and parity together thus read as
// the complemented codeword, and an erased (all 0xFF) chunk has all-0xFF parity.
#pragma once

#include <cstdint>

namespace ecc {

constexpr uint32_t kMx51Bch8DataBytes = 524;
constexpr uint32_t kMx51Bch8StoredBytes = 14;
constexpr uint32_t kMx51Bch8OutBytes = 16;  // bytes 14 and 15 are written 0x00
constexpr uint32_t kMx51Bch4DataBytes = 520;
constexpr uint32_t kMx51Bch4OutBytes = 8;

// 524 bytes in; out[0..13] the parity, out[14..15] = 0x00.
void ECC_Skip_MX51_14BYTE(const uint8_t* data, uint8_t* out);
// 520 bytes in; out[0..7] the parity.
void ECC_Skip_iMX51_8BYTE(const uint8_t* data, uint8_t* out);

}  // namespace ecc
