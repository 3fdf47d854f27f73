/*
 * Keeps one logical-to-physical table per socket and the sorted bad-block copies that the walks
 * search. Allocate and LoadBadBlocks come before MapGoodBlocks: without a table Set drops the
 * entry silently, and without the lists every block looks good. The Translate and TakeOut methods
 * then read the tables for each access, with UNMAPPED marking a logical block that has no place.
 */
#include "bbm/BlockMaps.h"

#include <algorithm>
#include <cstdio>

#include "frame/LM_Phapi.h"

// The tables start as null, which Allocate and Release rely on. The scheme is held by reference
// and must outlive this object, because the destructor frees through its host interface.
BlockMaps::BlockMaps(BadBlockMgr& scheme) : m_map_p{}, m_scheme(scheme) {}

BlockMaps::~BlockMaps() { Release(); }

void BlockMaps::Allocate() {
    for (auto& map : m_map_p) {
        // A table that already exists keeps its entries; only a new one is filled with UNMAPPED.
        if (map != nullptr) continue;
        map = static_cast<uint32_t*>(m_scheme.m_flashapi_p->Malloc(m_scheme.m_dev_blocks * 4));
        if (map == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Malloc is not successful.");
        std::fill(map, map + m_scheme.m_dev_blocks, UNMAPPED);
    }
}

void BlockMaps::Release() {
    for (auto& map : m_map_p) {
        if (map != nullptr) m_scheme.m_flashapi_p->Free(map);
        map = nullptr;
    }
}

void BlockMaps::LoadBadBlocks() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const BadBlockMgr::BadBlkTable* list = m_scheme.m_bad_blk_table[i];
        std::vector<uint32_t>& sorted = m_sorted_bad[i];
        // These are snapshots: a block added to the scheme's list later stays unseen until the
        // next load. A null list leaves the socket with no bad blocks.
        sorted.clear();
        for (uint32_t k = 0; list != nullptr && k < m_scheme.m_bad_blk_listed[i]; ++k) sorted.push_back(list[k].bad_blk);
        std::sort(sorted.begin(), sorted.end());
    }
}

bool BlockMaps::IsBad(int dut, uint32_t block) const {
    return std::binary_search(m_sorted_bad[dut].begin(), m_sorted_bad[dut].end(), block);
}

// Counts list entries, so a block listed twice counts twice: with 3, 7, 7, 12 the range 5 to 7
// gives 2.
uint32_t BlockMaps::BadBlocksIn(int dut, uint32_t first, uint32_t last) const {
    if (last < first) return 0;
    const auto& sorted = m_sorted_bad[dut];
    return static_cast<uint32_t>(std::upper_bound(sorted.begin(), sorted.end(), last) -
                                 std::lower_bound(sorted.begin(), sorted.end(), first));
}

void BlockMaps::Clear(int dut) {
    if (m_map_p[dut] != nullptr) std::fill(m_map_p[dut], m_map_p[dut] + m_scheme.m_dev_blocks, UNMAPPED);
}

void BlockMaps::Identity(int dut) {
    for (uint32_t b = 0; m_map_p[dut] != nullptr && b < m_scheme.m_dev_blocks; ++b) m_map_p[dut][b] = b;
}

uint32_t BlockMaps::At(int dut, uint32_t logical) const {
    if (m_map_p[dut] == nullptr || logical >= m_scheme.m_dev_blocks) return UNMAPPED;
    return m_map_p[dut][logical];
}

void BlockMaps::Set(int dut, uint32_t logical, uint32_t phys) {
    if (m_map_p[dut] != nullptr && logical < m_scheme.m_dev_blocks) m_map_p[dut][logical] = phys;
}

void BlockMaps::Translate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) const {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = At(i, logical);
}

void BlockMaps::TranslateInPlace(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) const {
    Translate(logical, phys);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (phys[i] == UNMAPPED) phys[i] = logical;
}

void BlockMaps::TakeOutUnmapped(uint32_t logical, BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (At(i, logical) != UNMAPPED) continue;
        // The mode changes for the whole page, while the data pointers of the other sockets stay
        // as they were.
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        data[i] = nullptr;
    }
}

void BlockMaps::TakeOutBadInPlace(uint32_t logical, BadBlockMgr::DATA_MODE_E& mode,
                                  uint8_t* data[MAX_SOCKET_NUM]) const {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (At(i, logical) != UNMAPPED || !IsBad(i, logical)) continue;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        data[i] = nullptr;
    }
}

void BlockMaps::TranslateChecked(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) const {
    Translate(logical, phys);
    RefuseUnmapped(logical, phys);
}

void BlockMaps::RefuseUnmapped(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) const {
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (phys[i] != UNMAPPED) continue;
        // Replaced before the checks, so an inactive socket or a disabled block also leaves with a
        // usable number.
        phys[i] = logical;
        if ((active & (1u << i)) == 0 || !m_scheme.m_flashapi_p->BlockEnableGet(BLOCK_PROGRAM, logical)) continue;
        BadBlockMgr::Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Block %u has no mapped block on Skt%u", logical,
                           BadBlockMgr::SocketNumChange(static_cast<uint32_t>(i) + 1));
    }
}

uint32_t BlockMaps::UnboundedWalkTarget(int dut, uint32_t phys_first, uint32_t index) const {
    uint64_t remaining = index;
    for (uint32_t p = phys_first; p < m_scheme.m_dev_blocks; ++p) {
        if (IsBad(dut, p)) continue;
        // With block 11 bad, phys_first 10 and index 1, block 10 uses up the count, 11 is passed
        // over and 12 is returned.
        if (remaining-- == 0) return p;
    }
    return UNMAPPED;
}

// Entries that find no good block are not touched, so an old value survives unless Clear ran
// first. A logical block beyond the table still uses up a physical block and counts as placed,
// because Set ignores it without notice.
uint32_t BlockMaps::MapGoodBlocks(int dut, uint32_t first, uint32_t last, uint32_t phys_first, uint32_t phys_last,
                                  uint32_t* next_phys) {
    const uint64_t phys_end = uint64_t{phys_last} + 1;  // one past the range, never wraps
    uint64_t p = phys_first;
    // 64 bits wide so that the loop also ends when last is 0xFFFFFFFF.
    uint64_t k = first;
    for (; k <= last; ++k) {
        while (p < phys_end && IsBad(dut, static_cast<uint32_t>(p))) ++p;
        if (p >= phys_end) break;
        Set(dut, static_cast<uint32_t>(k), static_cast<uint32_t>(p++));
    }
    if (next_phys != nullptr) *next_phys = static_cast<uint32_t>(p);
    // Laying 0 to 3 on 10 to 12 with 11 bad stores 0 at 10 and 1 at 12, then stops at k = 2: 3 + 1
    // - 2 = 2 blocks are left over, and the cursor is 13.
    return last < first ? 0 : static_cast<uint32_t>(uint64_t{last} + 1 - k);
}
