// NFC Reed-Solomon code over GF(2^9) (see NfcReedSolomon.h).
//
// The encoder is linear over GF(2), so the remainder after eight symbols (72
// stream bits, 9 bytes) is a sum of per-byte tables indexed by the remainder
// XOR the next 9 stream bytes, when the remainder is held in stream order: R7
// in bits 0-8, R6 in bits 9-17, ..., R0 in bits 63-71, each from bit 0 up. That
// order is also the packing of the parity bytes.
#include "ecc/NfcReedSolomon.h"

#include <cstdio>
#include <cstring>

#include "ecc/GfSymbolArithmetic.h"
#include "base/ByteOrder.h"
#include "platform/ose.h"

namespace {

constexpr ecc::GfSymbolArithmetic kField(0x211, 9);  // x^9 + x^4 + 1
constexpr int kSymbolBits = 9;
constexpr int kRoots = 8;
constexpr int kGroupBytes = 9;                                           // 8 symbols
constexpr int kGroups = kNfcMessageBytes / kGroupBytes;                  // 57
constexpr int kTailBytes = kNfcMessageBytes - kGroups * kGroupBytes;     // 6
constexpr int kTailSymbols = 6;                                          // 48 bits + 6 of the next byte
// Logarithms of g0 .. g7 of g(x) = x^8 + g7 x^7 + ... + g0.
constexpr uint32_t kGeneratorLog[kRoots] = {36, 427, 227, 130, 112, 121, 209, 400};

// 72 bits in stream order: bits 0-63 in lo, 64-71 in hi.
struct Stream72 {
    uint64_t lo = 0;
    uint64_t hi = 0;
    unsigned Bit(unsigned i) const { return static_cast<unsigned>((i < 64 ? lo >> i : hi >> (i - 64)) & 1); }
};

// calc_spare's packing, not inverted: R(2 pairs - 1) .. R0 as a stream into
// (9 pairs) / 4 bytes.
void PackRegisters(int pairs, const uint32_t* registers, uint8_t* out) {
    const int count = 2 * pairs;
    const int bytes = kSymbolBits * pairs / 4;
    for (int i = 0; i < bytes; ++i) out[i] = 0;
    for (int j = 0; j < count; ++j) {
        for (int k = 0; k < kSymbolBits; ++k) {
            const int bit = kSymbolBits * j + k;
            if (bit < 8 * bytes && ((registers[count - 1 - j] >> k) & 1))
                out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | 1u << (bit % 8));
        }
    }
}

Stream72 ToStream(const uint32_t* r) {
    uint8_t packed[kNfcParityBytes];
    PackRegisters(kRoots / 2, r, packed);
    return Stream72{LoadLE64(packed), packed[8]};
}

class NfcEncoder {
public:
    NfcEncoder() {
        for (int i = 0; i < kRoots; ++i) m_generator[i] = kField.AlphaPower(kGeneratorLog[i]);
        for (unsigned b = 0; b < kGroupBytes; ++b) {
            for (unsigned v = 0; v < 256; ++v) {
                Stream72 f;
                if (b < 8) f.lo = uint64_t{v} << (8 * b); else f.hi = v;
                uint32_t r[kRoots] = {};
                for (int j = 0; j < kRoots; ++j) {
                    uint32_t symbol = 0;
                    for (int k = 0; k < kSymbolBits; ++k) symbol |= f.Bit(kSymbolBits * j + k) << k;
                    kField.DivideSymbol(r, kRoots, m_generator, symbol);
                }
                const Stream72 z = ToStream(r);
                m_groupLo[b][v] = z.lo;
                m_groupHi[b][v] = static_cast<uint8_t>(z.hi);
            }
        }
        for (uint32_t s = 0; s < (1u << kSymbolBits); ++s) {
            uint32_t r[kRoots] = {};
            kField.DivideSymbol(r, kRoots, m_generator, s);
            const Stream72 z = ToStream(r);
            m_symbolLo[s] = z.lo;
            m_symbolHi[s] = static_cast<uint8_t>(z.hi);
        }
    }

    // The remainder R0 .. R7 of the inverted message; lastBits: bits 0-5 of
    // the byte after the 519 message bytes as they enter (already inverted).
    void Encode(const uint8_t* message, unsigned lastBits, uint32_t* registers) const {
        uint64_t lo = 0;
        uint64_t hi = 0;
        for (int g = 0; g < kGroups; ++g) {
            const uint8_t* p = message + kGroupBytes * g;
            const uint64_t flo = lo ^ ~LoadLE64(p);
            const unsigned fhi = static_cast<unsigned>(hi ^ static_cast<uint8_t>(~p[8]));
            lo = 0;
            hi = 0;
            // Written out: at -O2 gcc keeps the eight lookups a loop, at half the speed.
#pragma GCC unroll 8
            for (unsigned b = 0; b < 8; ++b) {
                const unsigned v = static_cast<unsigned>(flo >> (8 * b)) & 0xFF;
                lo ^= m_groupLo[b][v];
                hi ^= m_groupHi[b][v];
            }
            lo ^= m_groupLo[8][fhi];
            hi ^= m_groupHi[8][fhi];
        }
        const uint8_t* tail = message + kGroups * kGroupBytes;
        uint64_t t = 0;
        for (int i = 0; i < kTailBytes; ++i) t |= uint64_t{static_cast<uint8_t>(~tail[i])} << (8 * i);
        t |= uint64_t{lastBits & 0x3F} << (8 * kTailBytes);
        for (int i = 0; i < kTailSymbols; ++i) {
            const unsigned symbol = static_cast<unsigned>(t >> (kSymbolBits * i)) & 0x1FF;
            const unsigned fb = (static_cast<unsigned>(lo) & 0x1FF) ^ symbol;
            lo = (lo >> kSymbolBits | hi << (64 - kSymbolBits)) ^ m_symbolLo[fb];
            hi = m_symbolHi[fb];
        }
        // Stream order: R7 in bits 0-8, R6 in bits 9-17, ..., R0 in bits 63-71.
        const Stream72 z{lo, hi};
        for (int j = 0; j < kRoots; ++j) {
            uint32_t symbol = 0;
            for (int k = 0; k < kSymbolBits; ++k) symbol |= z.Bit(kSymbolBits * j + k) << k;
            registers[kRoots - 1 - j] = symbol;
        }
    }

private:
    uint32_t m_generator[kRoots];
    uint64_t m_groupLo[kGroupBytes][256];
    uint8_t m_groupHi[kGroupBytes][256];
    uint64_t m_symbolLo[1u << kSymbolBits];
    uint8_t m_symbolHi[1u << kSymbolBits];
};

const NfcEncoder& Encoder() {
    static const NfcEncoder encoder;  // built at the first call, thread-safe
    return encoder;
}

// The encoders' last step: calc_spare into the parity bytes of a sector, copied out.
void InvertedParity(const uint8_t* message, unsigned lastBits, uint8_t* out) {
    uint32_t registers[kRoots];
    Encoder().Encode(message, lastBits, registers);
    uint8_t sector[kNfcSectorBytes];  // only the parity bytes are written and read
    calc_spare(0, kRoots / 2, registers, sector);
    std::memcpy(out, sector + kNfcParitySectorOffset, kNfcParityBytes);
}

}  // namespace

void calc_spare(int flag, int pairs, const uint32_t* registers, uint8_t* sector) {
    if (flag != 0) return;
    calc_spare(pairs, registers, sector);
}

void calc_spare(int pairs, const uint32_t* registers, uint8_t* sector) {
    // Four pairs fill the sector's last nine bytes; more would run past it.
    if (pairs <= 0 || pairs > kRoots / 2) return;
    uint8_t* parity = sector + kNfcParitySectorOffset;
    PackRegisters(pairs, registers, parity);
    for (int i = 0; i < kSymbolBits * pairs / 4; ++i) parity[i] = static_cast<uint8_t>(~parity[i]);
}

int calc_ecc(const uint8_t* in, uint8_t* out) {
    InvertedParity(in, 0, out + kNfcParitySpareOffset);
    return 0;
}

int ComputeNFC_ECC_IMX35(const uint8_t* data, uint8_t* out, int offset) {
    const uint8_t* message = data + offset;
    InvertedParity(message, static_cast<uint8_t>(~message[kNfcMessageBytes]), out);
    return 0;
}

void ComputeNFC_ECC_IMX25(const uint8_t* data, uint8_t* out, int offset) {
    InvertedParity(data + offset, 0, out);
    char line[8 + 4 * kNfcParityBytes];
    int n = std::snprintf(line, sizeof line, "ECC : ");
    for (int i = 0; i < kNfcParityBytes; ++i) n += std::snprintf(line + n, sizeof line - n, "%2X ", out[i]);
    std::snprintf(line + n, sizeof line - n, "\n");
    dbgprintf("%s", line);
}
