// CRC-32 (polynomial 0x04C11DB7, most significant bit first) whose register
// starts as the inverted first four bytes of the buffer.
#pragma once

#include <cstdint>

// The CRC of buf[0..n-1].
uint32_t calc_crc(const uint8_t* buf, uint32_t n);
