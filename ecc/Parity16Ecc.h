// 16-bit parity code over 256 bytes: column parities, line parities over the
// byte index and a check bit in one word per 256-byte group.
#pragma once

#include <cstdint>

// One code word per 256-byte group of data[0..length-1] into out[], in group
// order; returns the position just past the last word written. A trailing
// group shorter than 256 bytes is coded as if padded with zero bytes.
uint16_t* NAND_m_Ecc1Calculate(const uint8_t* data, uint16_t* out, uint32_t length);
