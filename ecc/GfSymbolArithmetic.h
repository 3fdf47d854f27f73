// Shift-and-add arithmetic in GF(2^m) and the symbol step of a systematic
// Reed-Solomon encoder: what the Reed-Solomon codecs build their tables from,
// once, at their first use.
#pragma once

#include <cstdint>

namespace ecc {

class GfSymbolArithmetic {
public:
    // fieldPoly: the primitive polynomial with its x^m term; alpha = x.
    constexpr GfSymbolArithmetic(uint32_t fieldPoly, int m) : m_poly(fieldPoly), m_bits(m) {}

    uint32_t Multiply(uint32_t a, uint32_t b) const {
        uint32_t product = 0;
        for (; b != 0; b >>= 1) {
            if (b & 1) product ^= a;
            a <<= 1;
            if (a & (1u << m_bits)) a ^= m_poly;
        }
        return product;
    }

    uint32_t AlphaPower(uint32_t e) const {
        uint32_t v = 1;
        for (uint32_t i = 0; i < e; ++i) v = Multiply(v, 2);
        return v;
    }

    // a^e by squaring (0^0 = 1).
    uint32_t Power(uint32_t a, uint32_t e) const {
        uint32_t v = 1;
        for (; e != 0; e >>= 1) {
            if (e & 1) v = Multiply(v, a);
            a = Multiply(a, a);
        }
        return v;
    }

    // One message symbol into the remainder r[0..roots - 1] (r[i] the
    // coefficient of x^i) by g(x) = x^roots + g[roots - 1] x^(roots - 1) + ... + g[0].
    void DivideSymbol(uint32_t* r, int roots, const uint32_t* g, uint32_t symbol) const {
        const uint32_t fb = symbol ^ r[roots - 1];
        for (int i = roots - 1; i > 0; --i) r[i] = r[i - 1] ^ Multiply(fb, g[i]);
        r[0] = Multiply(fb, g[0]);
    }

private:
    uint32_t m_poly;
    int m_bits;
};

}  // namespace ecc
