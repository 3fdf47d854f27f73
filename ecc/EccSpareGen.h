// A 3-byte check of six spare bytes: out[2] counts their zero bits (modulo
// 256); out[0] and out[1] are a parity code over the first four bytes,
// complemented: out[0] = NOT (b0 XOR b1 XOR b2 XOR b3), out[1] bit k (k < 4) =
// NOT the bit parity of byte k, bits 4-7 = 1. Four 0x00 bytes and four 0xFF
// bytes both give FF FF; six 0xFF bytes give FF FF 00.
#pragma once

#include <cstdint>

void ECC_SpareGen(const uint8_t* spare, uint8_t* out);
