// The MediaTek flash file-system area of 256-block regions (FMD 4): each
// region gives 244 blocks to data and starts with a pattern block that records
// how many of its blocks are unusable.
//
//   physical  R_r = phys_start + 256 r:  [pattern][data c = 1, 2, ...][...]
//   logical   logical_start + j          file-system block j
//             logical_start + count + r  pattern block of region r
//
// The image's map table gives, per file-system block j, its position w among
// the usable blocks of the area; its region is the number of regions whose
// cumulative usable count U_r = sum over t <= r of (244 - bad_t) is at most w.
// The c-th block that falls into region r takes the c-th good block after the
// region's pattern block.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace mtk {

constexpr uint32_t REGION_BLOCKS = 256;
constexpr uint32_t REGION_DATA_BLOCKS = 244;

// The map table of the file-system area, read once from the image and checked
// before any entry is used: entries below the area's usable count, and in an
// order the regions can take (Order).
class FsMapTable {
public:
    enum Order {
        ASCENDING,       // strictly ascending
        REGION_BY_REGION // a value only picks its region, but no entry goes back to an earlier region
    };
    // `count` little-endian 32-bit entries from image byte `offset` on (image
    // bytes as they lie, main and spare); `swap16` exchanges the two bytes of
    // every 16-bit word first. A table that does not fit the image or the
    // regions, or a bad entry, is error 553 naming the field. REGION_BY_REGION
    // holds the regions of a device without bad blocks against the order;
    // PlaceRegions holds each socket's.
    void Read(FlashProgAPI* host, uint64_t offset, uint32_t count, uint32_t regions, bool swap16, Order order);
    void Release(FlashProgAPI* host);
    uint32_t Count() const { return m_count; }
    uint32_t Entry(uint32_t j) const { return m_entry[j]; }

private:
    uint32_t* m_entry = nullptr;
    uint32_t m_count = 0;
};

struct RegionArea {
    uint32_t logical_start;   // file-system block 0
    uint32_t phys_start;      // R_0
    uint32_t regions;
    uint32_t logical_blocks;  // file-system blocks, the map table's count
    uint32_t PatternLogical(uint32_t r) const { return logical_start + logical_blocks + r; }
};

// Listed bad blocks of DUT `dut` in each region, into bad[0 .. regions - 1].
void CountBadPerRegion(const BadBlockMgr& mgr, int dut, const RegionArea& area, uint32_t* bad);

// Places the file-system blocks and every region's pattern block of DUT `dut`
// into `map` (indexed by logical block, at least logical_start +
// logical_blocks + regions entries). The blocks of a region are handed out in
// table order, so a later entry in an earlier region would take a block again.
enum class PlaceResult { PLACED, NO_ROOM, STEPS_BACK };
// Not PLACED: the entry that lies beyond the usable blocks of this DUT's
// regions (NO_ROOM) or falls into a region before the previous entry's
// (STEPS_BACK) goes to *entry.
PlaceResult PlaceRegions(const BadBlockMgr& mgr, int dut, const RegionArea& area, const FsMapTable& table,
                         const uint32_t* bad, uint32_t* map, uint32_t* entry);
// Fails DUT `dut` for a placement that did not succeed; true when the host has no socket left.
bool FailPlacement(BadBlockMgr& mgr, int dut, PlaceResult result, uint32_t entry);

// ---- FMD 5: regions described inside the image ----
// A region begins at the first byte of its first block with a header of
// twelve little-endian words
//   0 LeadBlkNum  4 GroupNum  8 PhysicalBlkNum  12 DataBlknum
//   20 RvdBlkStartAddr  28 mapping_table_size  (the others not used)
// and PhysicalBlkNum table entries (block << 8 | group) after it: the data
// blocks first, the reserved entries of each group from RvdBlkStartAddr on.
//   logical  first .. + LeadBlkNum - 1    lead blocks, not programmed
//            then table_blocks            the mapping table; its last 16
//                                         bytes hold one 16-bit slot per group
//            then DataBlknum              the data blocks
constexpr uint32_t FMD5_HEADER_WORDS = 12;
constexpr uint32_t FMD5_HEADER_BYTES = 4 * FMD5_HEADER_WORDS;
constexpr uint32_t FMD5_MAX_GROUPS = 8;

struct Fmd5Region {
    uint32_t first;  // logical
    uint32_t lead, groups, entries, data, rvd_start, table_size, table_blocks;
    uint32_t* entry;       // `entries` table entries, kept by the scheme
    bool first_partition;  // in the first file-system partition
    uint32_t MapBlock() const { return first + lead; }
    uint32_t DataBlock(uint32_t j) const { return first + lead + table_blocks + j; }
};

// The header's fields. `table_main_bytes` 0: the mapping table has one block
// and fits its main bytes (`block_main_bytes`); else it takes
// ceil(mapping_table_size / block_main_bytes) blocks.
Fmd5Region DecodeFmd5Header(const uint32_t (&words)[FMD5_HEADER_WORDS], uint32_t first, uint32_t block_main_bytes,
                            bool table_grows);
// The field of a decoded header that is out of range, nullptr when none:
// *past_room is set when the region would end beyond the `room` blocks left
// for it; the table must lie inside the region's blocks of `block_bytes`.
const char* CheckFmd5Header(const Fmd5Region& r, uint32_t room, uint64_t block_bytes, uint32_t block_main_bytes,
                            bool table_grows, bool* past_room);
// What is wrong with table entry t (block beyond the device, a data block's
// group beyond GroupNum), nullptr when nothing.
const char* CheckFmd5Entry(const Fmd5Region& r, uint32_t t, uint32_t dev_blocks);

}  // namespace mtk
