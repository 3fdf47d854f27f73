#include "ecc/ReedSolomonChunk528.h"

#include "ecc/ReedSolomon512.h"
#include "base/ByteOrder.h"

namespace {

constexpr uint32_t kInfoSymbols = kRsChunkDataBytes + 6;  // 518
constexpr uint32_t kLeadingZeros = 2;                     // to whole groups of four
constexpr int kParitySymbols = 8;
constexpr int kSymbolBits = 10;

}  // namespace

void ReedSolomonChunkParity(const uint8_t* data, uint8_t* spare) {
    uint8_t symbols[kLeadingZeros + kInfoSymbols] = {};
    uint8_t* s = symbols + kLeadingZeros;
    for (uint32_t j = 0; j < kRsChunkDataBytes; j += 2) {
        s[j] = data[j + 1];
        s[j + 1] = data[j];
    }
    for (uint32_t j = 0; j < 6; j += 2) {
        s[kRsChunkDataBytes + j] = spare[j + 1];
        s[kRsChunkDataBytes + j + 1] = spare[j];
    }
    uint16_t parity[kParitySymbols];
    ReedSolomon512Remainder(symbols, sizeof symbols, parity);

    // P7 first, ten bits each, most significant first: an 80-bit string.
    uint64_t hi = 0;  // string bits 0-63
    uint16_t lo = 0;  // string bits 64-79
    for (int k = kParitySymbols - 1; k >= 0; --k) {
        hi = hi << kSymbolBits | lo >> (16 - kSymbolBits);
        lo = static_cast<uint16_t>(lo << kSymbolBits | parity[k]);
    }
    for (int w = 0; w < 5; ++w) {
        const uint16_t word = w < 4 ? static_cast<uint16_t>(hi >> (48 - 16 * w)) : lo;
        StoreLE16(spare + kRsChunkParityAt + 2 * w, word);
    }
}
