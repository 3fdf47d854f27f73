// BCH code over GF(2^13), p(x) = x^13 + x^4 + x^3 + x + 1, t = 4 with an
// added overall parity: g(x) = (x + 1) m1 m3 m5 m7 = 0x3CF650C4FC8BFD (degree
// 53). It corrects 4 bit errors in a 512-byte sector and detects a fifth.
//
// Bit order: message bytes in order, each from bit 7 down; bit 7 of byte 0 is
// the highest-degree coefficient. Parity r(x) = m(x) x^53 mod g(x), 53 bits
// from x^52 down in 7 bytes (out[0] bit 7 = x^52), the last 3 bits of out[6]
// 0. No inversion.
#pragma once

#include <cstdint>

namespace ecc {

constexpr unsigned kBchM13T4EvenParityBytes = 7;

// The parity of data[0 .. length - 1] into out[0 .. 6].
void BchM13T4EvenParity(const uint8_t* data, uint32_t length, uint8_t out[kBchM13T4EvenParityBytes]);

}  // namespace ecc
