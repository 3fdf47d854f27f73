// Reflected CRC-32 (0xEDB88320), table-driven, eight bytes a step.
#include "ecc/Crc32Reflected.h"

#include "ecc/CrcTables.h"
#include "base/ByteOrder.h"

namespace ecc {
namespace {

constexpr uint32_t kReflectedPoly = 0xEDB88320;
constexpr uint32_t kIeeeStart = 0xFFFFFFFF;

constexpr CrcSlices<uint32_t> kSlices = BuildLsbFirstSlices<uint32_t, kReflectedPoly>();

}  // namespace

const uint32_t* Crc32ReflectedTable() { return kSlices.t[0]; }

uint32_t Crc32ReflectedUpdate(uint32_t reg, const uint8_t* p, size_t n) {
    const auto& t = kSlices.t;
    for (; n >= kCrcSlices; n -= kCrcSlices, p += kCrcSlices) {
        const uint32_t lo = reg ^ LoadLE32(p);
        const uint32_t hi = LoadLE32(p + 4);
        reg = t[7][lo & 0xFF] ^ t[6][lo >> 8 & 0xFF] ^ t[5][lo >> 16 & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
              t[2][hi >> 8 & 0xFF] ^ t[1][hi >> 16 & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n > 0; --n, ++p) {
        reg = reg >> 8 ^ t[0][(reg ^ *p) & 0xFF];
    }
    return reg;
}

uint32_t Crc32Ieee(const uint8_t* data, size_t len) { return ~Crc32ReflectedUpdate(kIeeeStart, data, len); }

}  // namespace ecc
