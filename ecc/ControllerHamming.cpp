// Controller Hamming code over 512 bytes (24 bits) and over 3 bytes (10 bits).
//
// LPk-even / LPk-odd = parity of all bits of the bytes whose index has bit k
// clear / set; CP0..CP5 = parity of the bits at positions {0,2,4,6}, {1,3,5,7},
// {0,1,4,5}, {2,3,6,7}, {0..3}, {4..7}. Every parity is inverted, so erased
// and all-zero data give all ones.
//   512 bytes: bits 2(k-1), 2(k-1)+1 = LPk-even, LPk-odd (k = 1..8);
//              bits 16..21 = CP0..CP5; bit 22 = LP0-even; bit 23 = LP0-odd.
//   3 bytes:   bits 0, 1 = LP1-even, LP1-odd; bits 2..7 = CP0..CP5;
//              bits 8, 9 = LP0-even, LP0-odd.
// The writers store the codes least significant byte first.
#include "ecc/ControllerHamming.h"

#include "ecc/LineParity.h"

namespace {

constexpr size_t kSectorBytes = 512;
constexpr unsigned kSectorIndexBits = 9;
constexpr size_t kSpareBytes = 3;
constexpr unsigned kSpareIndexBits = 2;
constexpr uint32_t kSectorCodeMask = 0xFFFFFF;
constexpr uint32_t kSpareCodeMask = 0x3FF;

}  // namespace

void parity_code(uint8_t c, int bits[9]) {
    int parity = 0;
    for (unsigned k = 0; k < 8; ++k) {
        bits[k] = (c >> k) & 1;
        parity ^= bits[k];
    }
    bits[8] = parity;
}

uint32_t make_ecc_512byte(const uint8_t* data) {
    const ecc::LineParity lp = ecc::ComputeLineParity(data, kSectorBytes);
    const uint32_t set = lp.line, clear = lp.LineClear(kSectorIndexBits);
    const uint32_t plain = static_cast<uint32_t>(ecc::Spread8(set >> 1)) << 1 | ecc::Spread8(clear >> 1) |
                           static_cast<uint32_t>(ecc::ColumnParities(lp.column)) << 16 | (clear & 1u) << 22 |
                           (set & 1u) << 23;
    return ~plain & kSectorCodeMask;
}

uint32_t make_ecc_3byte(const uint8_t* data) {
    const ecc::LineParity lp = ecc::ComputeLineParity(data, kSpareBytes);
    const uint32_t set = lp.line, clear = lp.LineClear(kSpareIndexBits);
    const uint32_t plain = (clear >> 1 & 1u) | (set >> 1 & 1u) << 1 |
                           static_cast<uint32_t>(ecc::ColumnParities(lp.column)) << 2 | (clear & 1u) << 8 |
                           (set & 1u) << 9;
    return ~plain & kSpareCodeMask;
}
