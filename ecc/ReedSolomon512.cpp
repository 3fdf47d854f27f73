// Reed-Solomon code over GF(2^10) with 8 parity symbols per 512 bytes (see
// ReedSolomon512.h).
//
// The remainder is held as the packed 80-bit string (P_k in bits 10 k .. 10 k
// + 9; bits 0-63 in one word, 64-79 in another). Four symbols per step: P3 ..
// P0 move up by four places and the four feedback symbols add their tables.
#include "ecc/ReedSolomon512.h"

#include "ecc/GfSymbolArithmetic.h"
#include "base/ByteOrder.h"

namespace {

// Primitive polynomials by degree, 2 .. 16.
constexpr uint32_t kPrimitivePolys[] = {7,    11,   19,   37,    67,    137,   285,  529,
                                        1033, 2053, 4179, 8219, 17475, 32771, 69643};
constexpr unsigned kFieldDegree = 10;
constexpr int kSymbolBits = 10;
constexpr uint32_t kSymbolMask = (1u << kSymbolBits) - 1;
constexpr int kRoots = 8;
constexpr int kGroupSymbols = 4;
constexpr uint64_t kLow40 = (uint64_t{1} << 40) - 1;

class Rs512Encoder {
public:
    Rs512Encoder() {
        const ReedSolomonCode code;
        const ecc::GfSymbolArithmetic field(code.field.PrimitivePolynomial(), kSymbolBits);
        uint32_t generator[kRoots];
        for (int i = 0; i < kRoots; ++i) generator[i] = code.generator[i];
        for (int j = 0; j < kGroupSymbols; ++j) {
            for (uint32_t f = 0; f <= kSymbolMask; ++f) {
                // f x^(8 + 3 - j) mod g: the symbol, then 3 - j zero symbols.
                uint32_t r[kRoots] = {};
                field.DivideSymbol(r, kRoots, generator, f);
                for (int z = 0; z < kGroupSymbols - 1 - j; ++z) field.DivideSymbol(r, kRoots, generator, 0);
                uint64_t lo = 0;
                uint64_t hi = 0;
                for (int k = 0; k < kRoots; ++k) {
                    const unsigned at = kSymbolBits * k;
                    lo |= at < 64 ? uint64_t{r[k]} << at : 0;
                    if (at + kSymbolBits > 64) hi |= at >= 64 ? uint64_t{r[k]} << (at - 64) : uint64_t{r[k]} >> (64 - at);
                }
                m_tableLo[j][f] = lo;
                m_tableHi[j][f] = static_cast<uint16_t>(hi);
            }
        }
    }

    // The packed remainder of `count` symbols (a multiple of four).
    void Remainder(const uint8_t* symbols, size_t count, uint64_t& lo_out, uint64_t& hi_out) const {
        // In locals: the symbol bytes may alias the caller's, which would keep them in memory.
        uint64_t lo = 0;
        uint64_t hi = 0;
        // Four groups a turn: at -O2 gcc would keep one, and a third slower.
#pragma GCC unroll 4
        for (size_t n = 0; n < count; n += kGroupSymbols) {
            // Feedback symbols: P7 (bits 70-79), P6 (60-69), P5 (50-59), P4 (40-49).
            const uint32_t f0 = (static_cast<uint32_t>(hi >> 6) & kSymbolMask) ^ symbols[n];
            const uint32_t f1 = (static_cast<uint32_t>(lo >> 60 | hi << 4) & kSymbolMask) ^ symbols[n + 1];
            const uint32_t f2 = (static_cast<uint32_t>(lo >> 50) & kSymbolMask) ^ symbols[n + 2];
            const uint32_t f3 = (static_cast<uint32_t>(lo >> 40) & kSymbolMask) ^ symbols[n + 3];
            const uint64_t low = lo & kLow40;
            lo = low << 40 ^ m_tableLo[0][f0] ^ m_tableLo[1][f1] ^ m_tableLo[2][f2] ^ m_tableLo[3][f3];
            hi = (low >> 24) ^ m_tableHi[0][f0] ^ m_tableHi[1][f1] ^ m_tableHi[2][f2] ^ m_tableHi[3][f3];
        }
        lo_out = lo;
        hi_out = hi;
    }

    void Encode(const uint8_t* data, uint8_t* parity) const {
        uint64_t lo, hi;
        Remainder(data, kRs512DataBytes, lo, hi);
        StoreLE64(parity, lo);
        StoreLE16(parity + 8, static_cast<uint16_t>(hi));
    }

private:
    uint64_t m_tableLo[kGroupSymbols][kSymbolMask + 1];
    uint16_t m_tableHi[kGroupSymbols][kSymbolMask + 1];
};

const Rs512Encoder& Encoder() {
    static const Rs512Encoder encoder;  // built at the first call, thread-safe
    return encoder;
}

}  // namespace

BinaryGaloisField::BinaryGaloisField(unsigned degree)
    : m_primitive_poly(kPrimitivePolys[degree - 2]), m_generator(2), m_size(1u << degree),
      m_elements(m_size), m_antilog(m_size), m_log(m_size) {
    for (uint32_t i = 0; i < m_size; ++i) m_elements[i] = static_cast<uint16_t>(i);
    m_antilog[0] = 1;
    for (uint32_t i = 1; i < m_size; ++i) m_antilog[i] = static_cast<uint16_t>(Multiply(m_antilog[i - 1], m_generator));
    for (uint32_t i = 0; i + 1 < m_size; ++i) m_log[m_antilog[i]] = static_cast<uint16_t>(i);
    m_log[0] = 1;
}

uint32_t BinaryGaloisField::Multiply(uint32_t a, uint32_t b) const {
    uint32_t product = 0;
    for (int i = 0; i < 16; ++i) {
        if ((a >> i) & 1) product ^= b << i;
    }
    const uint32_t degree = Order(m_primitive_poly);
    for (uint32_t d = Order(product); d >= degree && product != 0; d = Order(product)) {
        product ^= m_primitive_poly << (d - degree);
    }
    return product;
}

uint16_t BinaryGaloisField::AlphaFromIndex(uint32_t i) const { return m_antilog[i % (m_size - 1)]; }

uint32_t BinaryGaloisField::Order(uint32_t v) {
    uint32_t order = 0;
    for (uint32_t bit = 1; bit < 32; ++bit) {
        if ((v >> bit) & 1) order = bit;
    }
    return order;
}

ReedSolomonCode::ReedSolomonCode() : n(520), k(512), t(4), generator{}, field(kFieldDegree) {
    // g = 1; multiply by (x + alpha^i) for i = 1 .. 2t.
    generator[0] = 1;
    for (uint32_t i = 1; i <= 2 * t; ++i) {
        const uint32_t root = field.AlphaFromIndex(i);
        generator[i] = 1;
        for (uint32_t j = i - 1; j >= 1; --j) {
            generator[j] = static_cast<uint16_t>(generator[j - 1] ^ field.Multiply(root, generator[j]));
        }
        generator[0] = static_cast<uint16_t>(field.Multiply(root, generator[0]));
    }
}

void ReedSolomon512Parity(const uint8_t* data, uint8_t* parity) { Encoder().Encode(data, parity); }

void ReedSolomon512Remainder(const uint8_t* symbols, size_t count, uint16_t parity[8]) {
    uint64_t lo, hi;
    Encoder().Remainder(symbols, count, lo, hi);
    for (int k = 0; k < kRoots; ++k) {
        const unsigned at = kSymbolBits * k;
        uint64_t v = at < 64 ? lo >> at : 0;
        if (at + kSymbolBits > 64) v |= at >= 64 ? hi >> (at - 64) : hi << (64 - at);
        parity[k] = static_cast<uint16_t>(v & kSymbolMask);
    }
}

bool ReedSolomon512Check(const uint8_t* data, const uint8_t* stored) {
    uint8_t parity[kRs512ParityBytes];
    ReedSolomon512Parity(data, parity);
    for (int i = 0; i < kRs512ParityBytes; ++i) {
        if (parity[i] != stored[i]) return false;
    }
    return true;
}
