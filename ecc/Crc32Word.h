// The word-wise CRC-32 that protects the bad-block table and block head of the
// partition scheme with block heads: the reflected table-driven CRC-32 of
// polynomial 0xEDB88320 (the standard reflected table, ecc/Crc32Reflected.h),
// run over 32-bit words with the word added after its four table steps:
//
//   crc = ~w[0]; for each later word w: 4 x (crc = T[crc & 0xFF] ^ crc >> 8),
//   crc ^= w; result ~crc
//
// So the result is the IEEE CRC-32 of all words but the last (each word's bytes
// low first) XOR the last word. The buffer's words are read in the order the
// format names (the target processor's own order is big-endian).
#pragma once

#include <cstdint>

namespace ecc {

enum class WordOrder { BigEndian, LittleEndian };

// length bytes at buf; a length that is not a positive multiple of 4 gives
// 0xFFFFFFFF.
uint32_t crc32word(const uint8_t* buf, uint32_t length, WordOrder order);

}  // namespace ecc
