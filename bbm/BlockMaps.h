// BlockMaps: per-socket logical-to-physical block maps in the host heap, and
// the good-block walk that the partitioned schemes build them with.
//
// Entry L of DUT i's map is the physical block of logical block L on that
// DUT, UNMAPPED when L has none. A walk lays a run of logical blocks onto
// the good blocks of a physical range and never stores a block outside it;
// logical blocks that find no good block stay unmapped.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/BadBlockMgr.h"

class BlockMaps {
public:
    static constexpr uint32_t UNMAPPED = 0xFFFFFFFF;

    // The maps are as long as the scheme's device (m_dev_blocks entries).
    explicit BlockMaps(BadBlockMgr& scheme);
    ~BlockMaps();
    BlockMaps(const BlockMaps&) = delete;
    BlockMaps& operator=(const BlockMaps&) = delete;

    // Takes each map that is not there yet from the host heap; error 553
    // "Malloc is not successful." when the heap has no room.
    void Allocate();
    // Returns every map to the host heap.
    void Release();

    // Sorted copies of the four DUTs' bad-block lists, as the walks and
    // counts below see them; taken anew before each mapping.
    void LoadBadBlocks();
    bool IsBad(int dut, uint32_t block) const;
    // Listed bad blocks of a DUT with first <= b <= last.
    uint32_t BadBlocksIn(int dut, uint32_t first, uint32_t last) const;

    void Clear(int dut);     // every entry unmapped
    void Identity(int dut);  // every block to itself
    uint32_t At(int dut, uint32_t logical) const;  // UNMAPPED beyond the map
    void Set(int dut, uint32_t logical, uint32_t phys);
    // phys[i] := DUT i's entry of `logical`.
    void Translate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) const;
    // As Translate, but no unmapped entry is handed out as a block number: a
    // block the host's program list enables with no entry on an active DUT is
    // error 40; elsewhere (a block left out of the program list, a DUT that
    // takes no part) an unmapped entry reads as the logical block itself.
    void TranslateChecked(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) const;
    // As Translate, but an unmapped entry reads as the logical block itself
    // (pair it with TakeOutUnmapped or TakeOutBadInPlace for the page data).
    void TranslateInPlace(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) const;
    // Takes every DUT whose entry of `logical` is unmapped out of a page's
    // data (per-DUT mode, NULL for that DUT).
    void TakeOutUnmapped(uint32_t logical, BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const;
    // Takes every DUT on which `logical` has no map entry and is listed bad
    // out of a page's data: a block addressed in place (TranslateInPlace)
    // never receives data on a socket where it is bad.
    void TakeOutBadInPlace(uint32_t logical, BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const;
    // The check of TranslateChecked on a translation made otherwise.
    void RefuseUnmapped(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) const;

    // Walks logical blocks first .. last (inclusive) of DUT `dut` onto the
    // good blocks from phys_first up to phys_last, in order; blocks listed
    // bad are passed over. Returns how many logical blocks found no good block
    // in the range (they stay unmapped). Nothing is stored beyond the map.
    // next_phys, when given, receives the physical cursor where the walk
    // stopped (after the last block stored, past any bad blocks it met).
    uint32_t MapGoodBlocks(int dut, uint32_t first, uint32_t last, uint32_t phys_first, uint32_t phys_last,
                           uint32_t* next_phys = nullptr);
    // Where an unbounded walk from phys_first would put its index-th logical
    // block (0-based): the index-th good block at or above phys_first on the
    // device, UNMAPPED past the device end. The lists and logs some schemes
    // generate show this place for a partition's last blocks, which the
    // bounded walk leaves unmapped so that no data lands past the partition.
    uint32_t UnboundedWalkTarget(int dut, uint32_t phys_first, uint32_t index) const;

    uint32_t* m_map_p[MAX_SOCKET_NUM];

private:
    BadBlockMgr& m_scheme;
    std::vector<uint32_t> m_sorted_bad[MAX_SOCKET_NUM];
};
