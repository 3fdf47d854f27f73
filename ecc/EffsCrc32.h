// Reflected CRC-32 with the polynomial x^32 + x^16 + x^12 + x^5 + 1 (0x84088000
// in reflected form), starting at 1, no final inversion: the CRC of the HCC
// EFFS bad-block list page.
#pragma once

#include <cstdint>

// One byte into the register, bit 0 first.
uint32_t CRC32Helper(uint32_t crc, uint8_t byte);

// The CRC of data[0..length-1] from start value 1, into out[0..3] little-endian
// and returned.
uint32_t CalculateECC_Page63_CRC32(uint8_t* out, const uint8_t* data, uint32_t length);
