// 24-bit Hamming code by row parities over a 512-byte sector: 6 column and
// 18 line parities, stored inverted in 4 bytes.
#pragma once

#include <cstdint>

// The code of data[offset .. offset + 511] into out[0..3]; nothing else is
// written.
void ComputeECC_V1(const uint8_t* data, uint8_t* out, uint32_t offset);

// The helpers of the code's source:
// 2^k for k = 0 to 13 (from a table of those values); 0 for any larger k.
uint32_t Power2(uint32_t k);
// Parity of a AND b: 1 when odd.
uint8_t CalcBitWiseParity(uint8_t a, uint8_t b);
// XOR of rowParity[i] (512 bytes of 0 or 1) over the runs [start, start +
// size) with start = 0, 2 size, 4 size, ... when even, size, 3 size, ... when
// not; with size = 2^k, bit 3 + k of the even or odd line parity word. A size
// of 0 covers nothing.
uint8_t CalcRowParityBits(const uint8_t* rowParity, bool even, uint32_t size);
// Returns x unchanged.
uint32_t Log2(uint32_t x);
