// Reed-Solomon code over GF(2^10) with 6 parity symbols per 520 bytes (see
// ReedSolomon520.h).
//
// The remainder is held with every symbol bit-reversed, R_i reversed in bits
// 10 i .. 10 i + 9: a message byte then enters its symbol unchanged in bits
// 0-7, and the register read most significant byte first is the packed parity.
// Four symbols (one byte group) per step: the two low symbols move up by four
// places and the four feedback symbols add their tables, which the field's
// own steps (gimulti, adjust_bit, cal_ecc8bit_code) build once.
#include "ecc/ReedSolomon520.h"

#include "base/ByteOrder.h"

namespace {

constexpr uint32_t kFieldPoly = 0x409;  // x^10 + x^3 + 1
constexpr int kSymbolBits = 10;
constexpr uint32_t kSymbolMask = (1u << kSymbolBits) - 1;
constexpr uint32_t kOrder = kSymbolMask;  // 1023 non-zero elements
constexpr int kRoots = 6;
constexpr int kGroupSymbols = 4;
constexpr int kParityBytes = 8;
// Logarithms of g0 .. g5 of g(x) = x^6 + g5 x^5 + ... + g0.
constexpr uint32_t kGeneratorLog[kRoots] = {15, 976, 308, 603, 303, 966};

// One division step of the remainder R0 .. R5 by g(x).
void DivideStep(const Rs520Field& field, uint32_t* r, uint32_t symbol) {
    const uint32_t fb = symbol ^ r[kRoots - 1];
    for (int i = kRoots - 1; i > 0; --i) r[i] = r[i - 1] ^ field.gimulti(kGeneratorLog[i], fb);
    r[0] = field.gimulti(kGeneratorLog[0], fb);
}

class Rs520Encoder {
public:
    Rs520Encoder() {
        static Rs520Field field;  // 12 KB: not on the stack
        field.init_gf_table();
        // Table j: feedback symbol j of a group, i.e. f x^(6 + 3 - j) mod g.
        for (int j = 0; j < kGroupSymbols; ++j) {
            for (uint32_t f = 0; f <= kSymbolMask; ++f) {
                uint32_t r[kRoots] = {};
                uint32_t symbol = f;
                adjust_bit(&symbol);
                DivideStep(field, r, symbol);
                for (int z = 0; z < kGroupSymbols - 1 - j; ++z) DivideStep(field, r, 0);
                uint32_t bytes[kParityBytes];
                cal_ecc8bit_code(bytes, r);
                uint64_t packed = 0;
                for (uint32_t b : bytes) packed = packed << 8 | b;
                m_table[j][f] = packed;
            }
        }
    }

    uint64_t Encode(const uint8_t* src, uint8_t* dst) const {
        uint64_t r = 0;
        for (int n = 0; n < kRs520MessageBytes; n += 4) {
            const uint32_t group = LoadLE32(src + n);  // bits 31-24: the first symbol
            StoreBE32(dst + n, group);
            const uint64_t low = r & ((uint64_t{1} << (2 * kSymbolBits)) - 1);
            uint64_t next = low << (kGroupSymbols * kSymbolBits);
            // Written out: at -O2 gcc keeps the four lookups a loop, at half the speed.
#pragma GCC unroll 4
            for (int j = 0; j < kGroupSymbols; ++j) {
                const uint32_t top = static_cast<uint32_t>(r >> (kSymbolBits * (kRoots - 1 - j))) & kSymbolMask;
                const uint32_t in = (group >> (8 * (kGroupSymbols - 1 - j))) & 0xFF;
                next ^= m_table[j][top ^ in];
            }
            r = next;
        }
        return r;
    }

private:
    uint64_t m_table[kGroupSymbols][kSymbolMask + 1];
};

const Rs520Encoder& Encoder() {
    static const Rs520Encoder encoder;  // built at the first call, thread-safe
    return encoder;
}

}  // namespace

void shm_gen_ecc520(const uint8_t* src, uint8_t* dst) {
    StoreBE64(dst + kRs520MessageBytes, Encoder().Encode(src, dst));
}

void Rs520Field::init_gf_table() {
    uint32_t v = 1;
    for (uint32_t i = 0; i < kOrder; ++i) {
        antilog[i] = v;
        antilog[i + kOrder] = v;  // the copy, from entry 1023 on
        v <<= 1;
        if (v & (1u << kSymbolBits)) v ^= kFieldPoly;
    }
    antilog[2 * kOrder] = antilog[kOrder];
    log[0] = 0;
    // Downwards, so that the smallest k stays.
    for (uint32_t k = 2 * kOrder + 1; k-- > 0;) log[antilog[k]] = k;
}

uint32_t Rs520Field::gimulti(uint32_t e, uint32_t v) const {
    if (v == 0) return 0;
    // Exponents are taken modulo the group order, so any e stays inside the table.
    return antilog[log[v & kSymbolMask] + e % kOrder];
}

void Rs520Field::ecc_gen_ecc(const uint8_t* src, uint8_t* dst) const { shm_gen_ecc520(src, dst); }

void adjust_bit(uint32_t* symbol) {
    uint32_t r = 0;
    for (int k = 0; k < kSymbolBits; ++k) r |= ((*symbol >> k) & 1) << (kSymbolBits - 1 - k);
    *symbol = r;
}

void cal_ecc8bit_code(uint32_t* bytes, const uint32_t* registers) {
    // The 64-bit stream, its first bit in bit 63: four 0 bits, then R5 .. R0.
    uint64_t stream = 0;
    int at = 63 - 4;
    for (int i = kRoots - 1; i >= 0; --i)
        for (int k = 0; k < kSymbolBits; ++k, --at) stream |= uint64_t{(registers[i] >> k) & 1} << at;
    for (int b = 0; b < kParityBytes; ++b) bytes[b] = static_cast<uint32_t>(stream >> (56 - 8 * b)) & 0xFF;
}
