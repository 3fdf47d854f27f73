// The Linux-style bad-block table page that boot loaders and NAND drivers read
// instead of scanning factory marks: two bits per device block and a short
// signature record in page 0 of a block at the top of the device.
//
//   map byte k = blocks 4k .. 4k+3:  | 4k+3 | 4k+2 | 4k+1 | 4k |  (bits 7-6 .. 1-0)
//   field 11 = good, 00 = bad (readers take 01 and 10 as good)
//   signature: "Bbt0" (main) or "1tbB" (mirror), 0x01, 0xFF [, 0xFF]
//
// Where the map bytes lie depends on the page layout: contiguous (the
// controller's buffer order and the map-first layout), or interleaved with
// the 16 spare bytes that follow every 512-byte sector in flash order.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace linuxbbt {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSectorSpareBytes = 16;
constexpr uint32_t kFlashSectorBytes = kSectorBytes + kSectorSpareBytes;  // 528
constexpr uint32_t kPatternBytes = 4;
constexpr uint32_t kRecordBytes = 7;       // pattern, version, two fillers
constexpr uint32_t kShortRecordBytes = 6;  // without the second filler
constexpr uint8_t kVersion = 0x01;

enum class Table : uint8_t { Main, Mirror };  // "Bbt0", "1tbB"

enum class MapPlacement : uint8_t {
    Contiguous,  // map byte k at k
    SkipSpares,  // at k + 16 (k / 512): the main parts of consecutive sectors
    TwoSectors,  // at k below 512, k + 16 from 512 on
    // At k ^ 3: the contiguous map read as 32-bit words and stored low byte
    // first, as a little-endian controller writes a big-endian target's words.
    ReversedWords,
};

const uint8_t* Pattern(Table table);

// Bytes of the map of a device of `blocks` blocks.
inline uint32_t MapBytes(uint32_t blocks) { return (blocks + 3) / 4; }
uint32_t MapByteOffset(MapPlacement placement, uint32_t k);
// One past the last page byte that the map of `blocks` blocks takes.
uint32_t MapEnd(MapPlacement placement, uint32_t blocks);

// Clears block b's two bits in its map byte.
void MarkBad(uint8_t* page, MapPlacement placement, uint32_t block);
// Marks the listed blocks bad; entries at or beyond `blocks` have no field and are passed over.
void WriteMap(uint8_t* page, MapPlacement placement, const BadBlockMgr::BadBlkTable* list, uint32_t count,
              uint32_t blocks);
// The signature record, kRecordBytes or kShortRecordBytes long.
void WriteRecord(uint8_t* at, Table table, uint32_t record_bytes);
// True when `at` holds the table's pattern, 0x01 and 0xFF.
bool HasRecord(const uint8_t* at, Table table);

// The controller's buffer order (all main bytes, then all spare bytes) of a
// page of `main_bytes` / 512 sectors into flash order (each sector's 512 main
// bytes followed by its 16 spare bytes), in place.
void ControllerToFlashOrder(uint8_t* page, uint32_t main_bytes);

// The reader of WriteMap: calls bad(block) for every block whose field reads
// 00, over the map bytes k below `map_bytes` (0xFF bytes are passed over);
// every byte read lies below page_bytes (a multiple of 4 for ReversedWords).
template <class F>
void ForEachBadBlock(const uint8_t* page, uint32_t page_bytes, MapPlacement placement, uint32_t map_bytes, F bad) {
    for (uint32_t k = 0; k < map_bytes; ++k) {
        const uint32_t at = MapByteOffset(placement, k);
        if (at >= page_bytes) return;
        const uint8_t byte = page[at];
        if (byte == 0xFF) continue;
        for (uint32_t f = 0; f < 4; ++f) {
            if (((byte >> (2 * f)) & 3) == 0) bad(4 * k + f);
        }
    }
}

}  // namespace linuxbbt
