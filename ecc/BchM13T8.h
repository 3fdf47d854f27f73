// BCH code over GF(2^13), p(x) = x^13 + x^4 + x^3 + x + 1, t = 8: g(x) = lcm of
// the minimal polynomials of a^1 .. a^16 (degree 104), 104 parity bits (13
// bytes) per 512-byte sector. Its low coefficients, x^103 first:
// 15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23.
//
// Two encoders of the same code with their own orders (first bit = highest
// degree in both; no inversion):
//  - the kit (bch_compute_checks): 512 data bytes in order, each from bit 7
//    down; parity big-endian, byte 0 bit 7 = x^103 .. byte 12 bit 0 = x^0.
//  - Ecc_13B_BCH: 512 data bytes swapped in pairs (1, 0, 3, 2, ...), then 3
//    spare bytes reversed (2, 1, 0), each from bit 0 up; parity little-endian
//    by bit, byte j bit i = x^(8 j + i).
#pragma once

#include <cstdint>

constexpr int kBch8DataBytes = 512;
constexpr int kBch8ParityBytes = 13;
constexpr int kBch8SpareBytes = 3;

using bch8_lut_entry = uint8_t[kBch8ParityBytes];

// The kit's code record, in the kit's order.
struct codeparams {
    int m;                   // 13
    int twot;                // 16
    int parity_bits;         // 104
    int designed_distance;   // 17
    int t;                   // 8
    int data_bits;           // 4096
    int codeword_bits;       // 4200
    int one;                 // 1
    int codeword_bytes;      // 525
    int data_bytes;          // 512
    int parity_bytes;        // 13
    int codeword_bytes_2;    // 525
    int data_bytes_2;        // 512
    uint8_t generator[kBch8ParityBytes];
    int table_entries;       // 256
    int table_entry_bytes;   // 13
    int bits_per_step;       // 8
    const bch8_lut_entry* encode_table;  // _encode_LUT_data
    int field_size;          // 8191
};

// The decoder record, taken and left untouched.
struct decparams {
    int unused;
};

// Entry v: (v(x) x^104) mod g(x), big-endian (v bit 7 = x^7).
const bch8_lut_entry* encode_LUT_data();

// Fills cp with the code record; returns 0.
int initialize_BCH(codeparams* cp, decparams* dp);
// Sets the encoder part of cp (generator, table, sizes); returns 0.
int build_bch_encoder(codeparams* cp);
// Parity of 512 data bytes into parity[0..12] (big-endian).
void bch_compute_checks(const codeparams* cp, const uint8_t* data, uint8_t* parity);

// Parity of the 512 sector bytes and 3 spare bytes at data (515 bytes) into
// parity[0..12] (little-endian by bit).
void Ecc_13B_BCH(const uint8_t* data, uint8_t* parity);

// Its two reorderings, in place over count bytes: Swap2BEdian exchanges the
// bytes of each pair, Swap3BEdian the first and third byte of each 3-byte
// group (a last, shorter group stays as it is).
void Swap2BEdian(uint8_t* buf, uint32_t count);
void Swap3BEdian(uint8_t* buf, uint32_t count);

// The kit's field helpers: GF(2^13) reduced by x^13 + x^4 + x^3 + x + 1,
// exponents modulo 8191 (0 to any power but 0 is 0; a^0 is 1).
uint32_t gfmul_explicit(uint32_t a, uint32_t b);
uint32_t gfpow_explicit(uint32_t a, uint32_t e);
uint32_t alphapower_explicit(uint32_t e);
// The kit keeps no field tables: 0 for m = 13, -1 for any other field.
int make_gf_tables(int m);
int make_gf_explicit(int m);
int build_gf(int m);
// Nothing to free.
void free_bch_encoder(codeparams* cp);
void free_gf_tables();
// dst ^= src over the first nbits bits, most significant bit of byte 0 first
// (the bits of a last partial byte below them stay as they are).
void xor_chunks_n(uint8_t* dst, const uint8_t* src, uint32_t nbits);
// The big-endian number src[0..bytes-1] shifted left by `shift` bits into
// dst[0 .. bytes + (shift + 7) / 8 - 1] (the array grows at its top).
void shift_chunkarray_left(uint8_t* dst, const uint8_t* src, uint32_t bytes, uint32_t shift);
// In place, keeping the length: bits shifted out of buf[0] are lost, zeros enter buf[bytes - 1].
void shift_chunkarray_left_limited(uint8_t* buf, uint32_t bytes, uint32_t shift);
