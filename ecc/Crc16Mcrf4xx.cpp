// CRC-16/MCRF4XX, table-driven, one byte a step.
#include "ecc/Crc16Mcrf4xx.h"

#include "ecc/CrcTables.h"

namespace {

constexpr uint16_t kReflectedPoly = 0x8408;

constexpr ecc::CrcSlices<uint16_t> kSlices = ecc::BuildLsbFirstSlices<uint16_t, kReflectedPoly>();

}  // namespace

uint16_t Crc16Mcrf4xx(const uint8_t* data, size_t length, uint16_t crc) {
    const auto& t = kSlices.t[0];
    for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>(crc >> 8 ^ t[(crc ^ data[i]) & 0xFF]);
    return crc;
}
