// 3-byte Hamming code over a 512-byte sector taken as 256 16-bit words
// (single-error correcting): 8 column parities over the 16 word bit positions
// and 16 line parities over the 8-bit word index, even parities, not
// inverted.
//
// Words: width 1 (8-bit device) word k = byte 2k + 256 x byte 2k + 1; width 2
// (16-bit device) the device words as stored, byte 2k the high byte. With j
// the bit of a word and k its index: P1/P1' bit 0 of j set/clear, P2, P4, P8
// likewise for bits 1-3 of j; L1/L1' bit 0 of k set/clear, ... L128 bit 7.
// Packing, bit 7 first:
//   byte 0: L8' L4' L2' L1' P8' P4' P2' P1'
//   byte 1: L8  L4  L2  L1  P8  P4  P2  P1
//   byte 2: L128 L64 L32 L16 L128' L64' L32' L16'
#pragma once

#include <cstdint>

void ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* code, uint32_t width);
