// Boot-ROM BCH code: binary BCH over GF(2^15), p(x) = x^15 + x + 1, t = 16.
// g(x) = m1 m3 ... m31 (degree 240); 2080 message bytes, 240 parity bits in 30
// bytes.
//
// Bit order: message bytes in order, each from bit 0 up; bit 0 of byte 0 is the
// coefficient of x^16879, bit 7 of byte 2079 that of x^240. Parity r(x) =
// m(x) x^240 mod g(x) packed x^0 first: byte j bit 7 - k = r_(8j + k). No
// inversion.
//
// The class BCH builds the generator from the field tables (log form); the
// encoder then divides 64 bits per step by remainder tables derived from it,
// the two halves of the message side by side, and joins the two remainders.
// The field table, the one BCH instance and the remainder and join tables are
// built once, at the first call, in static storage.
#pragma once

#include <array>
#include <cstdint>

class BCH {
public:
    static constexpr uint32_t kFieldBits = 15;
    static constexpr uint32_t kFieldSize = 1u << kFieldBits;  // 32768
    static constexpr uint32_t kLogZero = 0x7FFF;              // the logarithm of zero
    static constexpr int kParityBits = 240;
    static constexpr int kMessageBits = 16880;                // 2080 bytes x 8 + 240 parity

    // The antilog table: entry i is alpha^i (i < 32767), entry 32767 is 0.
    static const uint32_t* exp2IntConversionTable();
    // Exponents of the 240 generator roots (cyclotomic cosets of 1, 3, ..., 31), ascending.
    static const std::array<uint32_t, kParityBits> root;
    // Coefficients of p(x) from x^15 down to x^0.
    static const uint32_t pp[16];

    BCH();

    // Remainder of src (src[0..srcDegree], one 0/1 per coefficient) by gen
    // (gen[0..genDegree]) into rem[0..genDegree - 1].
    static void findRemainderGF2(const uint32_t* src, int srcDegree, const uint32_t* gen, int genDegree,
                                 uint32_t* rem);
    // Product of two polynomials in log form into out[0..degA + degB].
    void polyMult(const uint32_t* a, int degA, const uint32_t* b, int degB, uint32_t* out) const;
    // Log form of alpha^x + alpha^y.
    uint32_t add(uint32_t x, uint32_t y) const;
    // Log form of alpha^x * alpha^y.
    static uint32_t multiply(uint32_t x, uint32_t y);
    // Clears msg[0..239] and divides msg (16880 coefficients) by the generator
    // into parity[0..239].
    void encode(uint32_t* msg, uint32_t* parity) const;

    // g[0] (x^0) .. g[240] (x^240), each 0 or 1.
    const uint32_t* generator() const { return m_generator; }

private:
    uint32_t m_log[kFieldSize];
    uint32_t m_generator[kParityBits + 1];
    uint32_t m_product[kParityBits + 1];  // construction work area
};

// Parity of the 2080 bytes at data into out[0..29].
void CalBootRomEcc(const uint8_t* data, uint8_t* out);
