// MediaTek spare codes from the line and column parities of the block: the
// position parities below bit 3 are column parities of the XOR of all bytes,
// those from bit 3 up the line parities of the byte indices.
#include "ecc/MtkSpareEcc.h"

#include "ecc/LineParity.h"
#include "frame/ByteOrder.h"

namespace ecc {
namespace {

// Podd and Peven over K position bits, bit k of each word = parity k.
struct PositionParities {
    uint32_t odd;
    uint32_t even;
    bool overall;
};

PositionParities ComputePositionParities(const uint8_t* data, uint32_t bytes, unsigned position_bits) {
    const LineParity lp = ComputeLineParity(data, bytes);
    const uint32_t cp = ColumnParities(lp.column);
    auto bit = [cp](unsigned j) { return (cp >> j) & 1u; };
    const unsigned index_bits = position_bits - 3;
    PositionParities p{};
    p.odd = bit(kCp1) | bit(kCp3) << 1 | bit(kCp5) << 2 | lp.line << 3;
    p.even = bit(kCp0) | bit(kCp2) << 1 | bit(kCp4) << 2 | lp.LineClear(index_bits) << 3;
    p.overall = lp.odd;
    return p;
}

uint8_t Byte(uint32_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

void StoreMtkSpareSum(uint8_t* spare, uint32_t spare_bytes) {
    uint32_t sum = 0;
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
    const uint32_t odd = ~p.odd, even = ~p.even;
    out[0] = ecc::Byte(even >> 4 & 0x7F);
    out[1] = ecc::Byte((odd >> 8 & 0x07) | (even & 0x0F) << 4);
    out[2] = ecc::Byte(odd);
}

void make_ecc_8_ECC2(uint8_t* out, const uint8_t* data) {
    const ecc::PositionParities p = ecc::ComputePositionParities(data, 8, 6);
    out[0] = ecc::Byte((~p.even & 0x3F) | (p.overall ? 0u : 0x40u));
    out[1] = ecc::Byte((~p.odd & 0x3F) | 0x40u);
}
