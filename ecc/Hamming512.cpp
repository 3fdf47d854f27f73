// 3-byte Hamming code over 512 bytes.
//
// p(i) = parity of byte i; LPk = XOR of p(i) over the bytes whose index has
// bit k set, LPk' over those with bit k clear (k = 0..8); C = XOR of all bytes,
// CP0..CP5 = parity of C AND 0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0.
// Packing, bit 7 first:
//   byte 0: LP3 LP3' LP2 LP2' LP1 LP1' LP0 LP0'
//   byte 1: LP7 LP7' LP6 LP6' LP5 LP5' LP4 LP4'
//   byte 2: CP5 CP4 CP3 CP2 CP1 CP0 LP8 LP8'
// Not inverted unless the caller asks (EccGen3) or always (EccGen_S).
// make_ecc_512 numbers the bytes of each 4-byte group in reverse order: byte i
// counts as index i XOR 3 in the line parities; the columns are unchanged.
#include "ecc/Hamming512.h"

#include "ecc/LineParity.h"

uint8_t ecc_gen[3];

namespace {

constexpr size_t kSectorBytes = 512;
constexpr unsigned kIndexBits = 9;
constexpr uint32_t kWordByteSwap = 3;

void Pack(const ecc::LineParity& lp, uint32_t index_xor, uint8_t invert, uint8_t* out) {
    const uint32_t set = lp.line ^ (lp.odd ? index_xor : 0u);
    const uint32_t clear = set ^ (lp.odd ? (1u << kIndexBits) - 1u : 0u);
    out[0] = static_cast<uint8_t>((ecc::Spread4(set) << 1 | ecc::Spread4(clear)) ^ invert);
    out[1] = static_cast<uint8_t>((ecc::Spread4(set >> 4) << 1 | ecc::Spread4(clear >> 4)) ^ invert);
    out[2] = static_cast<uint8_t>(
        (ecc::ColumnParities(lp.column) << 2 | (set >> 8 & 1u) << 1 | (clear >> 8 & 1u)) ^ invert);
}

}  // namespace

void EccGen3(const uint8_t* sector, bool complement) {
    Pack(ecc::ComputeLineParity(sector, kSectorBytes), 0, complement ? 0xFF : 0x00, ecc_gen);
}

void EccGen_S(const uint8_t* sector, uint8_t* out) {
    Pack(ecc::ComputeLineParity(sector, kSectorBytes), 0, 0xFF, out);
}

void make_ecc_512(const uint8_t* sector) {
    Pack(ecc::ComputeLineParity(sector, kSectorBytes), kWordByteSwap, 0x00, ecc_gen);
}
