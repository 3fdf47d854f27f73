// The map page of the Nalvo flash file system: the record, in the first 512
// bytes of a map page, that tells the file system the state of every block of
// its reserved area at the top of the device. All values little-endian:
//
//   0     signature 0E C7 B3 5D
//   4     sequence number
//   8     index of the page among the map pages of one copy
//   12    120 entries of 4 bytes, one per reserved block
//   492   16 zero bytes
//   508   checksum: sum modulo 2^32 of the 127 words at bytes 0 .. 507
#pragma once

#include <cstdint>

namespace nalvo {

constexpr uint32_t kMapPageBytes = 512;
constexpr uint32_t kMapEntries = 120;
constexpr uint32_t kEntriesAt = 12;
constexpr uint32_t kZerosAt = 492;
constexpr uint32_t kChecksumAt = 508;

// Entry values.
constexpr uint32_t kFree = 0x00FFFFFF;
constexpr uint32_t kMapBlock = 0x00FFFFFC;
constexpr uint32_t kBad = 0x00FFFFF9;
constexpr uint32_t kBeyond = 0xFFFFFFFF;  // past the reserved area

// Writes bytes 0 .. 511 of `page`: the header, kMapEntries entries from
// `entries` (count of them; kBeyond for the rest), the zero bytes and the
// checksum.
void WriteMapPage(uint8_t* page, uint32_t sequence, uint32_t index, const uint32_t* entries, uint32_t count);

// The checksum of bytes 0 .. 507 as they stand.
uint32_t MapPageChecksum(const uint8_t* page);

}  // namespace nalvo
