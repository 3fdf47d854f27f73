// Hamming-type codes over one 512-byte sector that the XSR-style schemes put
// into spare areas: the QAF code (4 bytes), the ADI code (3 bytes, an 8-bit
// and a 16-bit form) and ECC_GenM (3 bytes, an 8-bit and a 16-bit variant).
//
// All of them pack the same parities of the sector d[0..511] (byte i at
// offset i), each stored complemented:
//   Lk1 / Lk0 (k = 0..8)  all bits of the bytes whose index has bit k set / clear
//   Bk1 / Bk0 (k = 0..2)  bit j of every byte for the positions j with bit k
//                         of j set / clear (B21 = bits 4-7, B11 = 2,3,6,7, B01 = 1,3,5,7)
//   T                     all 4096 bits
// They differ only in where each parity bit goes (bit 7 first):
//   QAF     L31 L30 L21 L20 L11 L10 L01 L00 | L71 .. L40 | B21 B20 B11 B10 B01 B00 L81 L80
//           | 1 T 1 T 0 0 0 0
//   ADI x8  L51 .. L20 | B01 B00 L81 L80 L71 L70 L61 L60 | L11 L10 L01 L00 B21 B20 B11 B10
//   ADI x16 L61 .. L30 | B11 B10 B01 B00 L81 L80 L71 L70 | L21 L20 L11 L10 L01 L00 B21 B20
//   GenM x8 L31 L30 L21 L20 L10 L11 L00 L01 | L71 .. L40 | B21 B20 B11 B10 B01 B00 L81 L80
//   GenM x16 L41 L40 L31 L30 L21 L20 L10 L11 | L81 .. L50 | L00 L01 B21 B20 B11 B10 B01 B00
// Single-error correcting; an all-0x00 or all-0xFF sector gives 0xFF bytes
// (QAF: FF FF FF F0).
#pragma once

#include <cstdint>

// Bus width argument of ECC_GenM that selects its 8-bit variant.
constexpr uint8_t BW_X08 = 8;

namespace xsr {

// The QAF code of sector[0..511] into ecc[0..3].
void QafSectorEcc(const uint8_t* sector, uint8_t* ecc);

// The ADI code of sector[0..511] into ecc[0..2]: the 8-bit form when
// word_bytes (bytes per device word) is 1, the 16-bit form otherwise.
void AdiSectorEcc(const uint8_t* sector, uint8_t* ecc, uint32_t word_bytes);

}  // namespace xsr

// The code of the 512 bytes at sector into ecc[0..2]: the 8-bit variant when
// width is BW_X08, the 16-bit variant for any other value.
void ECC_GenM(uint8_t* ecc, const uint8_t* sector, uint8_t width);
