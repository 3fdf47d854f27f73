// Reflected CRC-32, polynomial x^32 + x^26 + x^23 + x^22 + x^16 + x^12 + x^11
// + x^10 + x^8 + x^7 + x^5 + x^4 + x^2 + x + 1 (0xEDB88320 in reflected form),
// bytes taken bit 0 first. One table serves every format that uses it: the
// IEEE 802.3 CRC (start 0xFFFFFFFF, final complement) and the forms that
// differ only in start value or final complement (UBI headers: start
// 0xFFFFFFFF, no complement).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ecc {

// The standard 256-entry table: entry i is byte i shifted through the
// register eight times, for callers whose formats run their own word-wise loop.
const uint32_t* Crc32ReflectedTable();

// The register after data[0..len-1]: no start value or complement applied.
uint32_t Crc32ReflectedUpdate(uint32_t reg, const uint8_t* data, size_t len);

// IEEE 802.3 CRC-32 (start 0xFFFFFFFF, final complement); "123456789" gives
// 0xCBF43926.
uint32_t Crc32Ieee(const uint8_t* data, size_t len);

}  // namespace ecc
