// CRC-16, polynomial 0x8005, initial value 0x4F4E, most significant bit first,
// no reflection, no final XOR.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kCrc16_8005Start = 0x4F4E;

// The CRC of data[0..length-1]; crc continues an earlier run.
uint16_t Crc16_8005(const uint8_t* data, size_t length, uint16_t crc = kCrc16_8005Start);
