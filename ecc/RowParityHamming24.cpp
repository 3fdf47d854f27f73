// 24-bit Hamming code by row parities over 512 bytes.
//
// X = XOR of the 512 bytes; R[i] = parity of byte i (9-bit index i).
//   E (12 bits): bits 0..2 = parity of X AND 0x55, 0x33, 0x0F; bit 3 + k =
//                XOR of R[i] over the bytes whose index has bit k clear.
//   O (12 bits): bits 0..2 = parity of X AND 0xAA, 0xCC, 0xF0; bit 3 + k =
//                XOR of R[i] over the bytes whose index has bit k set.
// out[0] = NOT (O >> 8), out[1] = NOT O, out[2] = NOT (E >> 8), out[3] = NOT E
// (low 8 bits each; the top nibbles of out[0] and out[2] are always 1).
#include "ecc/RowParityHamming24.h"

#include "ecc/LineParity.h"

namespace {

constexpr size_t kSectorBytes = 512;
constexpr unsigned kIndexBits = 9;
constexpr unsigned kLineShift = 3;
constexpr uint32_t kPowers[14] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};

}  // namespace

uint32_t Power2(uint32_t k) { return k < sizeof kPowers / sizeof kPowers[0] ? kPowers[k] : 0; }

uint8_t CalcBitWiseParity(uint8_t a, uint8_t b) { return ecc::ByteParity(a & b) ? 1 : 0; }

uint8_t CalcRowParityBits(const uint8_t* rowParity, bool even, uint32_t size) {
    uint8_t bit = 0;
    if (size == 0) return bit;
    for (uint32_t start = even ? 0 : size; start < kSectorBytes; start += 2 * size)
        for (uint32_t i = start; i < start + size && i < kSectorBytes; ++i) bit ^= rowParity[i];
    return bit & 1;
}

uint32_t Log2(uint32_t x) { return x; }

void ComputeECC_V1(const uint8_t* data, uint8_t* out, uint32_t offset) {
    const ecc::LineParity lp = ecc::ComputeLineParity(data + offset, kSectorBytes);
    const uint32_t cp = ecc::ColumnParities(lp.column);
    auto bit = [cp](unsigned j) { return (cp >> j) & 1u; };
    const uint32_t even = bit(ecc::kCp0) | bit(ecc::kCp2) << 1 | bit(ecc::kCp4) << 2 | lp.LineClear(kIndexBits) << kLineShift;
    const uint32_t odd = bit(ecc::kCp1) | bit(ecc::kCp3) << 1 | bit(ecc::kCp5) << 2 | lp.line << kLineShift;
    out[0] = static_cast<uint8_t>(~(odd >> 8));
    out[1] = static_cast<uint8_t>(~odd);
    out[2] = static_cast<uint8_t>(~(even >> 8));
    out[3] = static_cast<uint8_t>(~even);
}
