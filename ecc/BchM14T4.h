// BCH code over GF(2^14), p(x) = x^14 + x^12 + x^11 + x + 1, t = 4:
// g(x) = m1 m3 m5 m7 = 0x1B98B3A06375B75 (degree 56), shortened to 4224 bits
// with 4168 message bits: a 512-byte sector followed by nine 0xFF bytes, 56
// parity bits in 7 bytes per sector.
//
// Bit order: message bytes in order, each from bit 7 down; bit 7 of byte 0 is
// the highest-degree coefficient. Parity r(x) = m(x) x^56 mod g(x), most
// significant bit first: out[0] bit 7 = x^55 .. out[6] bit 0 = x^0. No
// inversion.
#pragma once

#include <cstdint>

constexpr uint32_t kBch14SectorBytes = 512;
constexpr uint32_t kBch14MessageBytes = 521;   // sector and nine 0xFF bytes
constexpr uint32_t kBch14ParityBytes = 7;
constexpr uint32_t kBch14SpareGroupBytes = 16;
constexpr uint32_t kBch14SpareParityOffset = 9;

// Encodes the first k bits (at most 8 x length) of message into parityBytes
// bytes (at most 7) at out. The generator is fixed: m and t have no effect, n
// and k describe the shortened code (n - k = 56).
void CalculateECC(const uint8_t* message, uint8_t* out, int m, int n, int k, int t, int length, int parityBytes);

// For each 512-byte sector i of the main area (mainBytes, rounded up to whole
// sectors; bytes past the main area count as 0xFF), the parity of the sector
// and nine 0xFF bytes into spare[16 i + 9 .. 16 i + 15]. Other spare bytes are
// not written.
void CalculateSpareData(const uint8_t* page, uint8_t* spare, uint32_t mainBytes);
