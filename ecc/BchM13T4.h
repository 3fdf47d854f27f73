// BCH code over GF(2^13), p(x) = x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1,
// t = 4: g(x) = m1 m3 m5 m7 = 0x1381A10BDA2D8F (degree 52), 52 parity bits over
// a 512-byte sector in 8 bytes.
//
// Bit order: message bytes in order, each from bit 7 down; bit 7 of byte 0 is
// the highest-degree coefficient. Parity r(x) = m(x) x^52 mod g(x), written as
// the 64-bit value r x 2^12 big-endian: out[0] bit 7 = x^51, out[6] bits 7-4 =
// x^3 .. x^0, out[6] bits 3-0 and out[7] are 0. No inversion.
#pragma once

#include <cstdint>

// Parity of the first 2 (length / 2) bytes at data into out: out[0 .. outLength
// - 1] are cleared, then outLength / 2 pairs of the value written. outLength
// counts at most 8.
void BCH_4bits_m13(const uint8_t* data, uint8_t* out, int length, int outLength);
