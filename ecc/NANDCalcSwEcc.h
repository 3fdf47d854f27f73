// The 24-bit Hamming code of the FlashFX Pro 3.3 and Tera table pages
// (NANDCalcSwEcc), over n bytes; all bits 0 at the start, none inverted.
//   bits 0, 1, 2     CP1, CP3, CP5 (parity of bits 1,3,5,7 / 2,3,6,7 / 4,5,6,7)
//   bits 12, 13, 14  CP0, CP2, CP4 (parity of bits 0,2,4,6 / 0,1,4,5 / 0,1,2,3)
//   bits 3 .. 11     parity of the bytes whose index has bit 0 .. 8 set
//   bits 15 .. 23    parity of the bytes whose index has bit 0 .. 8 clear
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t NANDCalcSwEcc(const uint8_t* data, size_t n);
