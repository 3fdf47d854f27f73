// SmartMedia ECC over 256 bytes.
//
// col = XOR of the column parities CP0..CP5 (parity of each byte AND 0x55,
// 0xAA, 0x33, 0xCC, 0x0F, 0xF0); lineOdd = XOR of the indices i of the bytes
// with odd parity, lineEven = XOR of NOT i over the same bytes.
//   ecc1 = NOT (lineOdd bit 7, lineEven bit 7, ... lineOdd bit 4, lineEven bit 4)
//   ecc2 = NOT (lineOdd bit 3, lineEven bit 3, ... lineOdd bit 0, lineEven bit 0)
//   ecc3 = NOT col << 2 | 0x03 (CP5..CP0 inverted in bits 7..2, bits 1..0 set)
// Erased and all-zero blocks both give FF FF FF.
#include "ecc/SmartMediaEcc.h"

#include "ecc/LineParity.h"

namespace {

constexpr size_t kBlockBytes = 256;
constexpr unsigned kIndexBits = 8;
constexpr uint8_t kEcc3LowBits = 0x03;

}  // namespace

void trans_result(uint8_t reg2, uint8_t reg3, uint8_t* ecc1, uint8_t* ecc2) {
    *ecc1 = static_cast<uint8_t>(ecc::Spread4(reg3 >> 4) << 1 | ecc::Spread4(reg2 >> 4));
    *ecc2 = static_cast<uint8_t>(ecc::Spread4(reg3) << 1 | ecc::Spread4(reg2));
}

void SmartMediaEcc21(const uint8_t* data, uint8_t* ecc1, uint8_t* ecc2, uint8_t* ecc3) {
    const ecc::LineParity lp = ecc::ComputeLineParity(data, kBlockBytes);
    uint8_t line1 = 0, line2 = 0;
    trans_result(static_cast<uint8_t>(lp.LineClear(kIndexBits)), static_cast<uint8_t>(lp.line), &line1, &line2);
    *ecc1 = static_cast<uint8_t>(~line1);
    *ecc2 = static_cast<uint8_t>(~line2);
    *ecc3 = static_cast<uint8_t>(~static_cast<uint32_t>(ecc::ColumnParities(lp.column)) << 2 | kEcc3LowBits);
}
