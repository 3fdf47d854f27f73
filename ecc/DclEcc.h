// The FlashFX header code (DclEccGenerate): a Hamming code of the SmartMedia
// kind with inverted parities over n bytes, three bytes out.
//
// cp starts at 0xFF and takes the XOR of ECC_CP_TABLE[byte] (bits 0-5 the
// byte's column parities CP0..CP5, bit 6 its bit parity); lp1 and lp0 start at
// 0xFFFFFFFF and take, for each byte of odd parity, its index and the index's
// complement. The bytes: B1, B0 and (cp & 0x3F) * 4 + 3, where Bq interleaves
// bits 4q..4q+3 of lp1 (odd bits) and lp0 (even bits).
//
// Only index bits 0-7 reach the stored bytes: for n above 256 the code of a
// byte at index 256 or more equals that of index mod 256. Devices programmed
// with it rely on that, so the code keeps it.
#pragma once

#include <cstddef>
#include <cstdint>

// Three bytes to ecc[0..2].
void DclEccGenerate(const uint8_t* data, size_t n, uint8_t* ecc);
