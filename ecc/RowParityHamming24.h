// 24-bit Hamming code by row parities over a 512-byte sector: 6 column and
// 18 line parities, stored inverted in 4 bytes.
#pragma once

#include <cstdint>

// The code of data[offset .. offset + 511] into out[0..3]; nothing else is
// written.
void ComputeECC_V1(const uint8_t* data, uint8_t* out, uint32_t offset);
