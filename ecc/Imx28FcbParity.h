// The i.MX28 firmware control block's per-byte Hamming (13,8) parity: five
// check bits per data byte d (bits d0 .. d7), stored in bits 0-4 of one parity
// byte (bits 5-7 zero); single-error-correcting over the 13 bits.
//
//   bit 0 = d6 ^ d5 ^ d3 ^ d2
//   bit 1 = d7 ^ d5 ^ d4 ^ d2 ^ d1
//   bit 2 = d7 ^ d6 ^ d5 ^ d1 ^ d0
//   bit 3 = d7 ^ d4 ^ d3 ^ d0
//   bit 4 = d6 ^ d4 ^ d3 ^ d2 ^ d1 ^ d0
#pragma once

#include <cstdint>

namespace ecc {

uint8_t Imx28FcbParity(uint8_t d);

}  // namespace ecc
