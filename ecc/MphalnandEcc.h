// 16-bit single-error-locating code of a 528-byte run: the byte offset of
// the flipped bit from the XOR of the offsets of odd-parity bytes, the bit
// within the byte from a 4-bit signature of the column parity.
//
// X = XOR of all bytes (Xk its bit k); P = XOR of the offsets of the bytes
// with an odd number of one bits; code = P x 16 + c0 + 2 c1 + 4 c2 + 8 c3
// with c0 = X0^X1^X5^X6^X7, c1 = X1^X3^X4^X7, c2 = X0^X1^X2^X4^X6,
// c3 = X0^X2^X3^X5 (the eight bits have distinct non-zero signatures).
// Runs of all 0x00 or all 0xFF bytes give 0.
#pragma once

#include <cstdint>

constexpr uint32_t kMphalnandRunBytes = 528;

uint16_t mphalnand_ECCCalculate(const uint8_t* run);
