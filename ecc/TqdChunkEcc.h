// The training layout's table-page code: a Hamming-type pair of 11-bit
// parities over a chunk of 256 bytes (2048 bits, bit k = bit k mod 8 of byte
// k / 8). Bit i of calculate_ecc1 is the parity of the bits whose index k has
// bit i set, bit i of calculate_ecc2 of those with bit i clear; bits 11-15
// are 0. A single flipped bit at k flips ecc1 by k and ecc2 by ~k (11 bits).
#pragma once

#include <cstdint>

uint16_t calculate_ecc1(const uint8_t* chunk);
uint16_t calculate_ecc2(const uint8_t* chunk);
