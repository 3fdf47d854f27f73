// CRC-16/MCRF4XX: polynomial x^16 + x^12 + x^5 + 1 taken reflected (0x8408),
// least significant bit first, register starting at 0xFFFF, no final XOR.
// "123456789" gives 0x6F91.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kCrc16Mcrf4xxStart = 0xFFFF;

// The CRC of data[0..length-1]; crc continues an earlier run.
uint16_t Crc16Mcrf4xx(const uint8_t* data, size_t length, uint16_t crc = kCrc16Mcrf4xxStart);
