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

// The field tables of the code and the steps they serve, as a scheme that
// generates such chunks holds them.
struct Rs520Field {
    static constexpr int kAntilogEntries = 2047;  // alpha^(i mod 1023): a sum of two logarithms needs no modulo
    static constexpr int kLogEntries = 1024;

    // antilog[i] = alpha^(i mod 1023); log[v] = the smallest k with
    // antilog[k] = v, log[0] = 0 (the same as log[1]: test the value for 0).
    void init_gf_table();
    // alpha^e times v; 0 when v is 0.
    uint32_t gimulti(uint32_t e, uint32_t v) const;
    // shm_gen_ecc520 on the built tables.
    void ecc_gen_ecc(const uint8_t* src, uint8_t* dst) const;

    uint32_t antilog[kAntilogEntries];
    uint32_t log[kLogEntries];
};

// Reverses the low 10 bits of *symbol in place (the bits above are cleared).
void adjust_bit(uint32_t* symbol);
// The packing of R5 .. R0 (registers[i] = R_i): four 0 bits, then each
// register from bit 0 to bit 9, cut into bytes[0..7] (one byte value each),
// the first stream bit of each byte in its bit 7.
void cal_ecc8bit_code(uint32_t* bytes, const uint32_t* registers);
