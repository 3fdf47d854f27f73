// Reed-Solomon code over GF(2^10) with 6 parity symbols per 520 bytes (see
// ReedSolomon520.h).
//
// The remainder is held with every symbol bit-reversed, R_i reversed in bits
// 10 i .. 10 i + 9: a message byte then enters its symbol unchanged in bits
// 0-7, and the register read most significant byte first is the packed parity.
// Four symbols (one byte group) per step: the two low symbols move up by four
// places and the four feedback symbols add their tables.
#include "ecc/ReedSolomon520.h"

#include "ecc/GfSymbolArithmetic.h"
#include "frame/ByteOrder.h"

namespace {

constexpr ecc::GfSymbolArithmetic kField(0x409, 10);  // x^10 + x^3 + 1
constexpr int kSymbolBits = 10;
constexpr uint32_t kSymbolMask = (1u << kSymbolBits) - 1;
constexpr int kRoots = 6;
constexpr int kGroupSymbols = 4;
// Logarithms of g0 .. g5 of g(x) = x^6 + g5 x^5 + ... + g0.
constexpr uint32_t kGeneratorLog[kRoots] = {15, 976, 308, 603, 303, 966};

uint32_t Reverse10(uint32_t v) {
    uint32_t r = 0;
    for (int k = 0; k < kSymbolBits; ++k) r |= ((v >> k) & 1) << (kSymbolBits - 1 - k);
    return r;
}

class Rs520Encoder {
public:
    Rs520Encoder() {
        uint32_t generator[kRoots];
        for (int i = 0; i < kRoots; ++i) generator[i] = kField.AlphaPower(kGeneratorLog[i]);
        // Table j: feedback symbol j of a group, i.e. f x^(6 + 3 - j) mod g.
        for (int j = 0; j < kGroupSymbols; ++j) {
            for (uint32_t f = 0; f <= kSymbolMask; ++f) {
                uint32_t r[kRoots] = {};
                kField.DivideSymbol(r, kRoots, generator, Reverse10(f));
                for (int z = 0; z < kGroupSymbols - 1 - j; ++z) kField.DivideSymbol(r, kRoots, generator, 0);
                uint64_t packed = 0;
                for (int i = 0; i < kRoots; ++i) packed |= uint64_t{Reverse10(r[i])} << (kSymbolBits * i);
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
