#include "bbm/formats/MtkFileSystemRegions.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "bbm/SchemePages.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"

namespace mtk {
namespace {

[[noreturn]] void FailTable(const char* text) { ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text); }

}  // namespace

void FsMapTable::Read(FlashProgAPI* host, uint64_t offset, uint32_t count, uint32_t regions, bool swap16,
                      Order order) {
    Release(host);
    const uint64_t usable = uint64_t{regions} * REGION_DATA_BLOCKS;
    if (count > usable) FailTable("FS map table: block count exceeds the usable blocks of the FS regions");
    if (count == 0) return;
    const uint32_t bytes = 4 * count;
    m_entry = static_cast<uint32_t*>(host->Malloc(bytes));
    if (m_entry == nullptr) FailAllocation();
    m_count = count;
    uint8_t* raw = reinterpret_cast<uint8_t*>(m_entry);
    uint8_t* got = raw;
    if (host->ImageBufGet(offset, &got, bytes) < bytes) FailTable("FS map table: table lies beyond the image");
    if (got != raw) std::memcpy(raw, got, bytes);
    for (uint32_t j = 0; j < count; ++j) {
        uint8_t* p = raw + 4 * j;
        if (swap16) {
            std::swap(p[0], p[1]);
            std::swap(p[2], p[3]);
        }
        m_entry[j] = LoadLE32(p);
    }
    for (uint32_t j = 0; j < count; ++j) {
        if (m_entry[j] >= usable)
            BadBlockMgr::Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FS map table: entry %u beyond the last FS region",
                               j);
        if (j == 0) continue;
        if (order == ASCENDING && m_entry[j] <= m_entry[j - 1])
            BadBlockMgr::Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FS map table: entry %u does not ascend", j);
        // Without bad blocks region r holds the values 244 r .. 244 r + 243.
        if (order == REGION_BY_REGION && m_entry[j] / REGION_DATA_BLOCKS < m_entry[j - 1] / REGION_DATA_BLOCKS)
            BadBlockMgr::Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                               "FS map table: entry %u steps back to an earlier FS region", j);
    }
}

void FsMapTable::Release(FlashProgAPI* host) {
    if (m_entry != nullptr) host->Free(m_entry);
    m_entry = nullptr;
    m_count = 0;
}

void CountBadPerRegion(const BadBlockMgr& mgr, int dut, const RegionArea& area, uint32_t* bad) {
    for (uint32_t r = 0; r < area.regions; ++r) bad[r] = 0;
    for (uint32_t k = 0; k < mgr.m_bad_blk_listed[dut]; ++k) {
        const uint32_t b = mgr.m_bad_blk_table[dut][k].bad_blk;
        if (b < area.phys_start) continue;
        const uint32_t r = (b - area.phys_start) / REGION_BLOCKS;
        if (r < area.regions) ++bad[r];
    }
}

PlaceResult PlaceRegions(const BadBlockMgr& mgr, int dut, const RegionArea& area, const FsMapTable& table,
                         const uint32_t* bad, uint32_t* map, uint32_t* entry) {
    auto region_start = [&](uint32_t r) { return area.phys_start + REGION_BLOCKS * r; };
    auto place_pattern = [&](uint32_t r) {
        map[area.PatternLogical(r)] = mgr.SkipListedBadBlocks(dut, region_start(r), region_start(r));
    };
    uint32_t next_pattern = 0;  // regions below it have their pattern block
    uint32_t placed = 0;        // blocks placed into the current region
    for (uint32_t j = 0; j < area.logical_blocks && j < table.Count(); ++j) {
        const uint32_t w = table.Entry(j);
        int64_t usable = 0;
        uint32_t region = 0;
        for (uint32_t t = 0; t < area.regions; ++t) {
            usable += int64_t{REGION_DATA_BLOCKS} - int64_t{bad[t]};
            if (usable <= int64_t{w}) ++region;
        }
        *entry = j;
        if (region >= area.regions) return PlaceResult::NO_ROOM;
        if (region + 1 < next_pattern) return PlaceResult::STEPS_BACK;
        if (region >= next_pattern) {
            while (next_pattern <= region) place_pattern(next_pattern++);
            placed = 0;
        }
        ++placed;
        const uint32_t block = mgr.SkipListedBadBlocks(dut, region_start(region) + placed, region_start(region));
        // A region with more bad blocks than its spare ones cannot take the block.
        if (block >= region_start(region) + REGION_BLOCKS) return PlaceResult::NO_ROOM;
        map[area.logical_start + j] = block;
    }
    while (next_pattern < area.regions) place_pattern(next_pattern++);
    return PlaceResult::PLACED;
}

bool FailPlacement(BadBlockMgr& mgr, int dut, PlaceResult result, uint32_t entry) {
    const int socket = static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1));
    if (result == PlaceResult::STEPS_BACK)
        return mgr.FailSocketF(dut, "FS map table entry %d steps back to an earlier FS region on DUT%d \n",
                               static_cast<int>(entry), socket);
    return mgr.FailSocketF(dut, "FS map table entry %d has no room in the FS regions on DUT%d \n", static_cast<int>(entry),
                           socket);
}

Fmd5Region DecodeFmd5Header(const uint32_t (&words)[FMD5_HEADER_WORDS], uint32_t first, uint32_t block_main_bytes,
                            bool table_grows) {
    Fmd5Region r{};
    r.first = first;
    r.lead = words[0];
    r.groups = words[1];
    r.entries = words[2];
    r.data = words[3];
    r.rvd_start = words[5];
    r.table_size = words[7];
    r.table_blocks = table_grows ? static_cast<uint32_t>((uint64_t{r.table_size} + block_main_bytes - 1) / block_main_bytes) : 1;
    return r;
}

const char* CheckFmd5Header(const Fmd5Region& r, uint32_t room, uint64_t block_bytes, uint32_t block_main_bytes,
                            bool table_grows, bool* past_room) {
    const uint64_t blocks = uint64_t{r.lead} + r.table_blocks + r.data;
    *past_room = blocks > room;
    if (*past_room) return "LeadBlkNum and DataBlknum exceed the FS partition";
    if (r.groups == 0 || r.groups > FMD5_MAX_GROUPS) return "GroupNum out of range";
    if (r.data > r.entries) return "DataBlknum exceeds PhysicalBlkNum";
    if (r.rvd_start > r.entries) return "RvdBlkStartAddr exceeds PhysicalBlkNum";
    if (r.table_size < 16 || (!table_grows && r.table_size > block_main_bytes)) return "mapping_table_size out of range";
    if (uint64_t{r.entries} * 4 + FMD5_HEADER_BYTES > block_bytes * blocks) return "PhysicalBlkNum exceeds the region";
    return nullptr;
}

const char* CheckFmd5Entry(const Fmd5Region& r, uint32_t t, uint32_t dev_blocks) {
    if ((r.entry[t] >> 8) >= dev_blocks) return "names a block beyond the device";
    // A data block's group selects its reserved entries and its mapping-table slot.
    if (t < r.data && (r.entry[t] & 0xFF) >= r.groups) return "has a group beyond GroupNum";
    return nullptr;
}

}  // namespace mtk
