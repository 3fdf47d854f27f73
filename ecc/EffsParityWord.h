// Parity word of the HCC EFFS bad-block list page: a 32-bit Hamming-type sum
// over the set bits of an area.
#pragma once

#include <cstdint>

// The parity word of data[0..length-1] (whole 32-bit words only: length / 4
// of them) into out[0..3], little-endian.
void CalculateECC_SpareArea(uint8_t* out, const uint8_t* data, uint32_t length);
