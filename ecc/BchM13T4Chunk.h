// BCH code over GF(2^13), p(x) = x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1,
// t = 4: g(x) = m1 m3 m5 m7 = 0x1000061B19E2E9 (degree 52), 52 parity bits per
// 528-byte run of a page, in reflected (least significant bit first) form.
//
// Bit order: the message is read as 32-bit words, each four bytes low byte
// first, every word from bit 0 up; the first bit is the highest-degree
// coefficient. The parity register S (bit k = coefficient of x^(51 - k)) is
// returned as two words: S bits 0-31 and S bits 32-51. No inversion.
// The longest message the code carries is 8139 bits (code length 8191).
#pragma once

#include <cstdint>

constexpr uint32_t kBch4ChunkBytes = 528;
constexpr uint32_t kBch4LastChunkBytes = 520;  // the last run stops at its own parity
constexpr uint32_t kBch4MaxMessageBits = 8139;

// Parity of the message at data (length bytes; words are LoadLE32(data + 4 w)).
// A length that is not a multiple of 4 is completed with zero bytes to whole
// words; from 1018 bytes on, exactly 8139 bits are taken. No byte at or beyond
// data[length] is read.
void CalculateParity(const uint8_t* data, uint32_t length, uint32_t parity[2]);

// Stores the parity of each 528-byte run j of the page (pageBytes bytes: main
// area, then spare area; the last run only 520 bytes) at byte mainBytes + 16 j
// + 8 as eight bytes, S bits 0-31 then S bits 32-51, low byte first, runs in
// order (the last run covers the parities stored before it). x16: the page is
// in 16-bit device words, high byte first, and the message is each word from
// its bit 0 up; the parity bytes are stored in the same word order. A run
// whose parity would not fit into the page is not encoded. Returns 0.
int Calculate4bitECC(uint8_t* page, uint32_t pageBytes, uint32_t mainBytes, bool x16);
