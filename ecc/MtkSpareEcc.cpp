// MediaTek spare codes from the position parities of ecc/LineParity.
#include "ecc/MtkSpareEcc.h"

#include "ecc/LineParity.h"
#include "base/ByteOrder.h"

namespace ecc {
namespace {

uint8_t Byte(uint32_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

void StoreMtkSpareSum(uint8_t* spare, uint32_t spare_bytes) {
    uint32_t sum = 0;
    // Stops before the last halfword, which receives the sum: 16 spare bytes add the halfwords at
    // offsets 0 to 12. spare_bytes must be even and at least 2 for the two to line up.
    for (uint32_t i = 0; i + 2 < spare_bytes; i += 2) sum += LoadLE16(spare + i);
    StoreLE16(spare + spare_bytes - 2, static_cast<uint16_t>(sum));
}

}  // namespace ecc

void GetECCVal(const uint8_t* data, uint8_t* out) {
    const ecc::PositionParities p = ecc::ComputePositionParities(data, 512, 12);
    out[0] = ecc::Byte(p.even);
    out[1] = ecc::Byte(p.even >> 8 & 0x0F);
    out[2] = ecc::Byte(p.odd);
    out[3] = ecc::Byte(p.odd >> 8 & 0x0F);
}

void make_ecc_256_ECC2(uint8_t* out, const uint8_t* data) {
    const ecc::PositionParities p = ecc::ComputePositionParities(data, 256, 11);
    // Inverting also sets the bits above position bit 10, so the masks below have to cut them off;
    // 256 bytes of 0xFF give 7F F7 FF.
    const uint32_t odd = ~p.odd, even = ~p.even;
    out[0] = ecc::Byte(even >> 4 & 0x7F);
    out[1] = ecc::Byte((odd >> 8 & 0x07) | (even & 0x0F) << 4);
    out[2] = ecc::Byte(odd);
}

void make_ecc_8_ECC2(uint8_t* out, const uint8_t* data) {
    const ecc::PositionParities p = ecc::ComputePositionParities(data, 8, 6);
    // A lone set bit at position 13 of an otherwise zero block gives 0D 72.
    out[0] = ecc::Byte((~p.even & 0x3F) | (p.overall ? 0u : 0x40u));
    out[1] = ecc::Byte((~p.odd & 0x3F) | 0x40u);
}
