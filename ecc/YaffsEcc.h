// YAFFS ECC (22 bits per 256 bytes) over two 256-byte streams at once, packed
// bit-interleaved into a 16-byte spare image, and its wrapper for 16-bit
// devices that splits one 512-byte sector into its odd and even bit lines.
#pragma once

#include <cstddef>
#include <cstdint>

// Indexed by a data byte b: bit 0 = parity of b; bit 1 = 0; bits 2..7 =
// parity of b AND 0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0.
struct YaffsColumnParityTable {
    uint8_t v[256];
    constexpr uint8_t operator[](size_t b) const { return v[b]; }
};
extern const YaffsColumnParityTable yaffs_column_parity;

// stream_a, stream_b: 256 bytes each; out: 16 bytes.
void yaffs_ECCCalculate(const uint8_t* stream_a, const uint8_t* stream_b, uint8_t* out);

// For each 16-bit word i of a 512-byte sector (byte 2i low, byte 2i + 1 high):
// stream_a[i] = its odd bits (bit 2k + 1 to bit k), stream_b[i] its even bits.
void stream_split(const uint8_t* sector, uint8_t* stream_a, uint8_t* stream_b);

// yaffs_ECCCalculate of the two streams that stream_split makes of the sector;
// out: 16 bytes.
void EccGen_ZOV6B(const uint8_t* sector, uint8_t* out);
