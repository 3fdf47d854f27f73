// Monahans controller codes over a 512-byte sector (see MonahansEcc.h).
#include "ecc/MonahansEcc.h"

#include <algorithm>

#include "ecc/LineParity.h"
#include "ecc/SmartMediaEcc.h"

namespace {

constexpr unsigned kSymbols = 256;
constexpr unsigned kIndexBits = 8;
constexpr unsigned kHalfBytes = 256;

// The 22 parities of one stream, as bits: bit j of column = CPj, bit m of
// even_lines = LP(2m), bit m of odd_lines = LP(2m + 1).
struct StreamParities {
    uint8_t column;
    uint8_t even_lines;
    uint8_t odd_lines;
};

StreamParities ParitiesOf(const uint8_t* symbols) {
    const ecc::LineParity lp = ecc::ComputeLineParity(symbols, kSymbols);
    return {ecc::ColumnParities(lp.column), static_cast<uint8_t>(lp.LineClear(kIndexBits)),
            static_cast<uint8_t>(lp.line)};
}

// The parities in packing order: CP0 CP2 CP4 LP0 LP2 .. LP14 CP1 CP3 CP5 LP1 .. LP15.
uint32_t PackingOrder(const StreamParities& p) {
    const uint32_t even_cp = (p.column & 1u) | (p.column >> 1 & 2u) | (p.column >> 2 & 4u);
    const uint32_t odd_cp = (p.column >> 1 & 1u) | (p.column >> 2 & 2u) | (p.column >> 3 & 4u);
    return even_cp | uint32_t{p.even_lines} << 3 | odd_cp << 11 | uint32_t{p.odd_lines} << 14;
}

}  // namespace

int ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* ecc, uint8_t word_size) {
    uint8_t even[kSymbols], odd[kSymbols];
    for (unsigned k = 0; k < kSymbols; ++k) {
        const uint8_t first = data[2 * k], second = data[2 * k + 1];
        const uint32_t word = word_size == 2 ? uint32_t{first} << 8 | second : uint32_t{second} << 8 | first;
        even[k] = ecc::EvenBits16(word);
        odd[k] = ecc::OddBits16(word);
    }
    // Parity n of E goes to bit 2n, of O to bit 2n + 1, eight parities (two bytes) at a time.
    const uint32_t e = PackingOrder(ParitiesOf(even)), o = PackingOrder(ParitiesOf(odd));
    uint64_t packed = 0;
    for (unsigned chunk = 0; chunk < 3; ++chunk) {
        const uint32_t pair = ecc::Spread8(e >> (8 * chunk)) | uint32_t{ecc::Spread8(o >> (8 * chunk))} << 1;
        packed |= uint64_t{pair} << (16 * chunk);
    }
    for (unsigned b = 0; b < kMonahansEccBytes; ++b) ecc[b] = static_cast<uint8_t>(packed >> (8 * b));
    return 0;
}

void Byte256Swap(uint8_t* buffer) {
    for (unsigned m = 0; m < kHalfBytes / 2; ++m) std::swap(buffer[2 * m], buffer[2 * m + 1]);
}

void ECC_Monahans_2_3BByte(const uint8_t* data, uint8_t* ecc) {
    for (unsigned h = 0; h < 2; ++h) {
        uint8_t half[kHalfBytes];
        std::copy_n(data + kHalfBytes * h, kHalfBytes, half);
        Byte256Swap(half);
        SmartMediaEcc21(half, &ecc[3 * h], &ecc[3 * h + 1], &ecc[3 * h + 2]);
    }
}
