// Controller Hamming code: a 24-bit code over a 512-byte sector and a 10-bit
// code over three spare bytes, every parity inverted (each starts at 1).
#pragma once

#include <cstdint>

// bits[k] = bit k of c (k = 0..7, bit 0 least significant); bits[8] = XOR of
// the eight bits.
void parity_code(uint8_t c, int bits[9]);

// The 24-bit code of data[0..511] in bits 0..23 (bits 24..31 are 0).
uint32_t make_ecc_512byte(const uint8_t* data);

// The 10-bit code of data[0..2] in bits 0..9 (bits 10..31 are 0).
uint32_t make_ecc_3byte(const uint8_t* data);

// The 24-bit code of a sector taken as 256 little-endian 16-bit words: line
// parities over the word index, column parities over the 16 word bit
// positions. Word index bit k is byte index bit k + 1, and the word bit masks
// 0x5555, 0x3333, 0x0F0F and 0x00FF select the same bits as the byte's bit
// positions and byte index bit 0, so this is bit for bit make_ecc_512byte.
inline uint32_t make_ecc_256word(const uint8_t* sector) { return make_ecc_512byte(sector); }
