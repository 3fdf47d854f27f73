// Reed-Solomon code over GF(2^10), p(x) = x^10 + x^3 + 1, with 6 parity
// symbols (corrects 3 symbols): g(x) = (x + a^0)(x + a^1) ... (x + a^5). One
// 520-byte message becomes a 528-byte chunk.
//
// Byte and bit order: the chunk's bytes 0-519 are the message with the four
// bytes of every aligned group reversed (chunk[4n + j] = msg[4n + 3 - j]); in
// chunk order they are the data symbols, the first the highest-degree
// coefficient, each byte bit-reversed into symbol bits 9-2 (symbol bits 1-0 are
// 0). Packing: 4 zero bits, then R5, R4, ..., R0, each from bit 0 to bit 9, as
// a 64-bit stream into chunk bytes 520-527, first bit in bit 7. No inversion.
#pragma once

#include <cstdint>

constexpr int kRs520MessageBytes = 520;
constexpr int kRs520ChunkBytes = 528;

// src: 520 message bytes; dst: the 528-byte chunk (not overlapping src).
void shm_gen_ecc520(const uint8_t* src, uint8_t* dst);
