// The i.MX28 boot pages' BCH code over GF(2^13), p(x) = x^13 + x^4 + x^3 + x +
// 1, t = 8 (generator of degree 104 in ecc/BchGf201B.h): 13 parity bytes per
// chunk of a boot page.
//
// Bit order: the bytes in storage order, each from its least significant bit;
// the first bit is the highest-degree coefficient. Parity r(x) = x^104 d(x) mod
// g(x), stored so that data and parity read on as one bit string: parity byte 0
// holds r_103 (bit 0) .. r_96 (bit 7), byte 12 holds r_7 .. r_0. No inversion.
//
// Boot page layout: 10 metadata bytes, then per chunk c (pageBytes / 512 of
// them) 512 data bytes at 10 + 525 c and the chunk's parity behind them. Chunk
// 0's code covers the metadata too (522 bytes), the others their 512 bytes.
#pragma once

#include <cstdint>

namespace ecc {

constexpr uint32_t kImx28MetadataBytes = 10;
constexpr uint32_t kImx28ChunkDataBytes = 512;
constexpr uint32_t kImx28ParityBytes = 13;
constexpr uint32_t kImx28ChunkBytes = kImx28ChunkDataBytes + kImx28ParityBytes;

// Parity of `bytes` data bytes (522 for chunk 0 with its metadata, 512 otherwise).
void Imx28BchParity(const uint8_t* data, uint32_t bytes, uint8_t parity[kImx28ParityBytes]);

// The same parity by plain bit-by-bit division by g(x), independent of the
// table-driven encoder: the reference of a page's known-answer check.
void Imx28BchParityBitSerial(const uint8_t* data, uint32_t bytes, uint8_t parity[kImx28ParityBytes]);

// Chunks that a boot page of pageBytes bytes holds (pageBytes / 512), or 0 when
// the page cannot take them all with their parity behind the metadata.
uint32_t Imx28BootPageChunks(uint32_t pageBytes);

// Writes the parity behind every chunk of a boot page (nothing on a page that
// cannot take the layout).
void Imx28StoreBootPageParity(uint8_t* page, uint32_t pageBytes);

}  // namespace ecc
