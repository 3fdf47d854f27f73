// Reed-Solomon parity of a 528-byte chunk (512 data bytes, 16 spare bytes):
// the GF(2^10) code of ReedSolomon512.h (p(x) = x^10 + x^3 + 1, roots a^1 ..
// a^8, 8 parity symbols) over 518 information symbols, corrects 4 symbols.
//
// Symbols: the 512 data bytes and spare bytes 0-5 taken as 259 little-endian
// 16-bit words, each word high byte first: data byte 1, data byte 0, data
// byte 3, ..., spare byte 5, spare byte 4; each byte value is one symbol, the
// first the highest-degree coefficient. Packing: P7, P6, ..., P0, ten bits
// each most significant bit first, form an 80-bit string cut into five 16-bit
// words (word 0 first); word w goes to spare bytes 6 + 2w (low byte) and
// 7 + 2w (high byte). No inversion.
#pragma once

#include <cstdint>

constexpr uint32_t kRsChunkDataBytes = 512;
constexpr uint32_t kRsChunkSpareBytes = 16;
constexpr uint32_t kRsChunkBytes = kRsChunkDataBytes + kRsChunkSpareBytes;
constexpr uint32_t kRsChunkParityAt = 6;  // spare byte of the first parity byte

// Reads data[0..511] and spare[0..5]; writes spare[6..15].
void ReedSolomonChunkParity(const uint8_t* data, uint8_t* spare);
