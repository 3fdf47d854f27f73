// CRC-16, polynomial x^16 + x^15 + x^2 + 1 (0x8005), most significant bit
// first, register starting at 0x4F4E, each byte XORed into the register's top
// (the direct form, no zero bytes appended), no reflection, no final XOR.
// "abc" gives 0x6B11; the block lists store it low byte first.
// Table-driven, eight bytes a step.
#include "ecc/Crc16_8005.h"

#include "ecc/CrcTables.h"

namespace {

constexpr uint16_t kPoly = 0x8005;

constexpr ecc::CrcSlices<uint16_t> kSlices = ecc::BuildMsbFirstSlices<uint16_t, kPoly>();

}  // namespace

uint16_t Crc16_8005(const uint8_t* data, size_t length, uint16_t crc) {
    const auto& t = kSlices.t;
    const uint8_t* p = data;
    for (; length >= ecc::kCrcSlices; length -= ecc::kCrcSlices, p += ecc::kCrcSlices) {
        crc = static_cast<uint16_t>(t[7][(crc >> 8) ^ p[0]] ^ t[6][(crc & 0xFF) ^ p[1]] ^ t[5][p[2]] ^ t[4][p[3]] ^
                                    t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; length > 0; --length, ++p) {
        crc = static_cast<uint16_t>(crc << 8 ^ t[0][(crc >> 8) ^ *p]);
    }
    return crc;
}
