// 24-bit Hamming code of the SmartMedia kind, not inverted, over a short run
// of bytes (128 bytes of a management page half, or one 4-byte flash
// address): corrects one bit of the run.
//
// X = XOR of all bytes (Xk its bits); for each bit j of the byte index
// (j < log2 n) Lj = parity of all bits of the bytes whose index has bit j
// set, Lj' of those with bit j clear. The result, bit 0 first in each byte:
//   bits 16-23: X0^X2^X4^X6, X1^X3^X5^X7, X0^X1^X4^X5, X2^X3^X6^X7,
//               X0^X1^X2^X3, X4^X5^X6^X7, 0, 0
//   bits  8-15: L4', L4, L5', L5, L6', L6, 0, 0
//   bits  0- 7: L0', L0, L1', L1, L2', L2, L3', L3
// (index bits the run does not have stay 0). Stored as 32 bits high byte
// first, so the first stored byte is 0.
#pragma once

#include <cstdint>

namespace ecc {

// n: a power of two from 1 to 128.
uint32_t tools_calculate_ecc(const uint8_t* data, uint32_t n);

}  // namespace ecc
