// NFC Reed-Solomon code: the page ECC of the i.MX NAND flash controller.
// RS over GF(2^9), p(x) = x^9 + x^4 + 1, g(x) = (x + a^1) ... (x + a^8): 8
// parity symbols of 9 bits (corrects 4 symbols) per 528-byte sector, over the
// 512 data bytes and the first 7 spare bytes (519 bytes).
//
// Bit order: the message is inverted and read as one bit stream, byte 0 first,
// each byte from bit 0 up; 9-bit symbols are cut from it, the first stream bit
// of a symbol its bit 0; symbol 0 is the highest-degree coefficient. 519 bytes
// make 461 symbols and 3 bits of a 462nd (its bits 3-8 are 0; the i.MX35 form
// takes them from bits 0-5 of byte 519).
// Packing: the remainder R7 .. R0 as a 72-bit stream, each symbol from bit 0
// up, cut into 9 bytes from bit 0 up, each byte inverted.
#pragma once

#include <cstdint>

constexpr int kNfcMessageBytes = 519;
constexpr int kNfcParityBytes = 9;
constexpr int kNfcParitySpareOffset = 7;  // first spare byte of the parity
constexpr int kNfcSectorBytes = 528;
constexpr int kNfcParitySectorOffset = 519;  // first sector byte of the parity

// Packs the 2 x pairs 9-bit registers R(2 pairs - 1) .. R0 (registers[i] =
// R_i) as one stream, the highest register first, each from bit 0 up, into
// (9 x pairs) / 4 bytes cut from the stream's start (first bit in bit 0), and
// writes them inverted into sector[519 ..] of a 528-byte sector. A non-zero
// flag writes nothing. Every encoder passes 4 pairs: sector bytes 519-527.
void calc_spare(int flag, int pairs, const uint32_t* registers, uint8_t* sector);
// The same without the flag.
void calc_spare(int pairs, const uint32_t* registers, uint8_t* sector);

// Parity of in[0..518] into out[7..15]; out[0..6] are left alone. Returns 0.
int calc_ecc(const uint8_t* in, uint8_t* out);

// i.MX35 form: parity of the 519 bytes at data + offset and bits 0-5 of the
// byte after them into out[0..8]. Returns 0.
int ComputeNFC_ECC_IMX35(const uint8_t* data, uint8_t* out, int offset);

// i.MX25 form: parity of the 519 bytes at data + offset into out[0..8]; prints
// the parity bytes to the debug output.
void ComputeNFC_ECC_IMX25(const uint8_t* data, uint8_t* out, int offset);
