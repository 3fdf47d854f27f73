// Reed-Solomon code over GF(2^10), p(x) = x^10 + x^3 + 1, with 8 parity
// symbols (corrects 4 symbols): g(x) = (x + a^1)(x + a^2) ... (x + a^8), code
// length 520 symbols, 512 data symbols, ten parity bytes per 512-byte chunk.
//
// Symbols: data byte b is the coefficient of x^(519 - b) (a byte value is a
// symbol value). Packing: the parity symbols P0 .. P7 (P_k the coefficient of
// x^k) form an 80-bit little-endian bit string, bit 10 k + i = bit i of P_k,
// stored as ten bytes, byte m holding string bits 8 m .. 8 m + 7. No inversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The binary field GF(2^m) of a primitive polynomial from the list by degree.
class BinaryGaloisField {
public:
    // degree 2 .. 16; the generator element is 2 (x).
    explicit BinaryGaloisField(unsigned degree);
    BinaryGaloisField(const BinaryGaloisField&) = default;
    BinaryGaloisField& operator=(const BinaryGaloisField&) = default;

    // Carry-less product of a (its low 16 bits) and b, reduced by the primitive polynomial.
    uint32_t Multiply(uint32_t a, uint32_t b) const;
    // alpha^(i mod (size - 1)).
    uint16_t AlphaFromIndex(uint32_t i) const;
    // Index of the highest set bit; 0 for 0 and 1.
    static uint32_t Order(uint32_t v);

    uint32_t PrimitivePolynomial() const { return m_primitive_poly; }
    uint32_t Size() const { return m_size; }
    uint16_t Log(uint32_t v) const { return m_log[v]; }

private:
    uint32_t m_primitive_poly;
    uint32_t m_generator;
    uint32_t m_size;
    std::vector<uint16_t> m_elements;
    std::vector<uint16_t> m_antilog;
    std::vector<uint16_t> m_log;
};

constexpr int kRs512DataBytes = 512;
constexpr int kRs512ParityBytes = 10;

// The code record: n 520, k 512, t 4, g0 .. g8 (g8 = 1) and its field.
struct ReedSolomonCode {
    ReedSolomonCode();
    uint32_t n;
    uint32_t k;
    uint32_t t;
    uint16_t generator[9];
    BinaryGaloisField field;
};

// Parity of the 512 data bytes into parity[0..9].
void ReedSolomon512Parity(const uint8_t* data, uint8_t* parity);

// The remainder P0 .. P7 (parity[k] the coefficient of x^k) of the message
// of `count` byte-valued symbols, symbols[0] the highest-degree coefficient,
// times x^8 by g(x); count is a multiple of 4 (leading zero symbols do not
// change a remainder).
void ReedSolomon512Remainder(const uint8_t* symbols, size_t count, uint16_t parity[8]);

// True when the parity of the 512 data bytes equals the ten stored bytes.
bool ReedSolomon512Check(const uint8_t* data, const uint8_t* stored);
