// The i.MX28 boot blocks' 32-bit checksum (FCB and DBBT): the ones' complement
// of the 32-bit sum of the bytes, each added as an unsigned value; stored least
// significant byte first. An empty range gives 0xFFFFFFFF.
#pragma once

#include <cstdint>

namespace ecc {

uint32_t Imx28Checksum(const uint8_t* data, uint32_t length);
// The checksum of `length` bytes from page + start, into out[0..3] low byte first.
void ComputeCheckSum_IMX28(const uint8_t* page, uint8_t* out4, uint32_t start, uint32_t length);

}  // namespace ecc
