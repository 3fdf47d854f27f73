// Reflected CRC-32 of the EFFS list page.
//
// Register of 32 bits, start value 1; the bytes in order, each from bit 0 to
// bit 7; per bit b: when (register XOR b) AND 1 is 1, register = (register >> 1)
// XOR 0x84088000, else register >>= 1. No final inversion. 0x84088000 is
// 0x00011021 with its 32 bits reversed: the generator is
// x^32 + x^16 + x^12 + x^5 + 1. Table-driven, eight bytes a step.
#include "ecc/EffsCrc32.h"

#include "ecc/CrcTables.h"
#include "base/ByteOrder.h"

namespace {

constexpr uint32_t kReflectedPoly = 0x84088000;
constexpr uint32_t kStart = 1;

constexpr ecc::CrcSlices<uint32_t> kSlices = ecc::BuildLsbFirstSlices<uint32_t, kReflectedPoly>();

uint32_t Update(uint32_t crc, const uint8_t* p, uint32_t n) {
    const auto& t = kSlices.t;
    for (; n >= ecc::kCrcSlices; n -= ecc::kCrcSlices, p += ecc::kCrcSlices) {
        const uint32_t lo = crc ^ LoadLE32(p);
        const uint32_t hi = LoadLE32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][lo >> 8 & 0xFF] ^ t[5][lo >> 16 & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
              t[2][hi >> 8 & 0xFF] ^ t[1][hi >> 16 & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n > 0; --n, ++p) {
        crc = CRC32Helper(crc, *p);
    }
    return crc;
}

}  // namespace

uint32_t CRC32Helper(uint32_t crc, uint8_t byte) { return crc >> 8 ^ kSlices.t[0][(crc ^ byte) & 0xFF]; }

uint32_t CalculateECC_Page63_CRC32(uint8_t* out, const uint8_t* data, uint32_t length) {
    const uint32_t crc = Update(kStart, data, length);
    StoreLE32(out, crc);
    return crc;
}
