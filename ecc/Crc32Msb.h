// CRC-32 (polynomial 0x04C11DB7, most significant bit first) whose register
// starts as the inverted first four bytes of the buffer.
#pragma once

#include <cstdint>

// The CRC of buf[0..n-1].
uint32_t calc_crc(const uint8_t* buf, uint32_t n);

// The CRC's byte table into crctab[0..255]: entry i = i << 24, then eight
// times shifted left by one bit and, when the bit shifted out was 1, XORed
// with 0x04C11DB7.
void crc32_init(uint32_t* crctab);
