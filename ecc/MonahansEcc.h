// The two software codes of a Monahans-type NAND controller's spare area, six
// bytes per 512-byte sector, both Hamming codes of the SmartMedia kind (16 line
// parities LP0..LP15 and 6 column parities CP0..CP5 over 256 symbols).
//
// ECC_Monahans_6BYTE: the controller's own code. The sector is read as 256
// 16-bit words (word_size 1: low byte first; 2: high byte first, as an x16
// page buffer holds them). The even bits of each word form a symbol of stream
// E, the odd bits one of stream O; each stream gets its 22 parities, none
// inverted, packed least significant bit of byte 0 first as E/O pairs in the
// order CP0 CP2 CP4 LP0 LP2 .. LP14 CP1 CP3 CP5 LP1 LP3 .. LP15 (44 bits, the
// top four bits of byte 5 zero).
//
// ECC_Monahans_2_3BByte: two 3-byte SmartMedia codes (SmartMediaEcc21), one per
// 256-byte half, each over the half with the bytes of every pair exchanged.
//
// Both keep no state and leave the caller's data unchanged.
#pragma once

#include <cstdint>

constexpr uint32_t kMonahansSectorBytes = 512;
constexpr uint32_t kMonahansEccBytes = 6;

// data: 512 bytes; six bytes to ecc. The result carries nothing.
int ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* ecc, uint8_t word_size);
// data: 512 bytes; six bytes to ecc.
void ECC_Monahans_2_3BByte(const uint8_t* data, uint8_t* ecc);
// Exchanges bytes 2m and 2m + 1 of a 256-byte buffer.
void Byte256Swap(uint8_t* buffer);
