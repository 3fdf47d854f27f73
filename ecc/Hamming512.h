// 3-byte Hamming code over a 512-byte sector (single-error correcting):
// 18 line parities over the byte parities (a pair per bit of the 9-bit byte
// index) and 6 column parities over the bit positions.
#pragma once

#include <cstdint>

// Result of EccGen3 and make_ecc_512; callers copy it right after the call.
extern uint8_t ecc_gen[3];

// The code of sector[0..511] into ecc_gen, all three bytes inverted when
// complement is true.
void EccGen3(const uint8_t* sector, bool complement);

// The same code, always inverted, into out[0..2].
void EccGen_S(const uint8_t* sector, uint8_t* out);

// The code with each 4-byte group of the sector taken in reverse order (byte i
// counts as index i XOR 3 in the line parities), not inverted, into ecc_gen.
void make_ecc_512(const uint8_t* sector);
