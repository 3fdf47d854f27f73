// The MediaTek V310 sector code: binary BCH over GF(2^13), p(x) = x^13 + x^4 +
// x^3 + x + 1, correcting 4 bits (g(x) = m1 m3 m5 m7 of degree 52, in
// ecc/BchGf201B.h), over the 520 message bytes of a 528-byte sector (512 data
// bytes and spare bytes 0..7).
//
// Bit order: bytes 0 .. 519 in order, each from bit 0 (least significant) up;
// the first bit is the highest-degree coefficient. The parity r(x) = m(x) x^52
// mod g(x), from its highest coefficient on, fills bytes 520..525 and bits 0-3
// of byte 526, each byte from bit 0 up; bits 4-7 of byte 526 and byte 527 keep
// their value. No inversion: 520 bytes of 0xFF give 26 20 98 1B 87 6E and 0xC.
#pragma once

#include <cstdint>

namespace ecc {

constexpr uint32_t kMtkSectorBytes = 528;
constexpr uint32_t kMtkSectorMessageBytes = 520;

// Writes the parity of sector[0 .. 519] into sector[520 .. 526] (bits 0-3 of 526).
void make_ecc_512_4bit_v31(uint8_t* sector);

}  // namespace ecc
