// The Yorvent sector code over 512 bytes: a 24-bit Hamming value of 9 line
// and 3 column parity pairs, and the low byte of the sector's CRC-16/MCRF4XX.
//
// C = XOR of all bytes, Ck its bit k; P1 = C1^C3^C5^C7, P1' = C0^C2^C4^C6,
// P2 = C2^C3^C6^C7, P2' = C0^C1^C4^C5, P4 = C4^C5^C6^C7, P4' = C0^C1^C2^C3.
// Lk' / Lk (k = 0..8): parity of all bits of the bytes whose index has bit k
// clear / set. The value: bits 27..19 = L8'..L0', 18..16 = P4' P2' P1',
// bits 11..3 = L8..L0, 2..0 = P4 P2 P1, all other bits 0.
#pragma once

#include <cstdint>

// data: 512 bytes (as the scheme feeds them); the Hamming value and the CRC's low byte.
void GenerateECCandCRC_512(const uint8_t* data, uint32_t* code, uint8_t* crc);
