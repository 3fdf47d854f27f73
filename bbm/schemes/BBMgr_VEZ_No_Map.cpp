#include "bbm/schemes/BBMgr_VEZ_No_Map.h"

#include <cstdio>

#include "bbm/ReserveReplacement.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

// findNumBootBlocks: main-area words per page and pages per block -> A, R.
struct BootGeometry {
    uint32_t main_words, pages, boot_blocks, reserve_blocks;
};
constexpr BootGeometry kBootGeometries[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

}  // namespace

BBMgrVEZ_No_Map::BBMgrVEZ_No_Map(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                                 uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                 uint32_t whole_max_size, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api, data_width,
                  die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset) {
    for (const BootGeometry& g : kBootGeometries) {
        if (g.main_words != m_mainarea_sz_words || g.pages != m_pages_per_blk) continue;
        m_dwBootBlocks = g.boot_blocks;
        m_dwReserveBlocks = g.reserve_blocks;
        return;
    }
    ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Device with these parameters is not found in table");
}

uint32_t BBMgrVEZ_No_Map::NumBlocksProgGet() {
    const uint32_t area = m_dwBootBlocks - m_dwReserveBlocks;
    return m_img_blocks < area ? m_img_blocks : area;
}

void BBMgrVEZ_No_Map::Initialize() {
    BadBlockMgr::Initialize();
    if (m_dwBootBlocks > m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "The boot area of %d blocks exceeds the device.",
              static_cast<int>(m_dwBootBlocks));
    m_BootMap_p.Allocate(m_flashapi_p, m_dwBootBlocks, 0);
    for (uint32_t b = m_dwBootBlocks - m_dwReserveBlocks; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    // The host applies the list changes when they are committed.
    m_flashapi_p->BlockEnableCommit();
}

void BBMgrVEZ_No_Map::PostTooMany(char* text, size_t size, uint32_t socket, uint32_t count) const {
    std::snprintf(text, size, "Too many bad blocks in SKT%d (%d bad blks)", static_cast<int>(socket),
                  static_cast<int>(count));
}

bool BBMgrVEZ_No_Map::BadBlocksReadNotify() {
    bool result = BadBlockMgr::BadBlocksReadNotify();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t count = CountedBadBlocks(i);
        const bool failed = count > Allowance();
        if (failed) {
            char text[96];
            PostTooMany(text, sizeof text, SocketNumChange(i + 1), count);
            result |= FailSocket(i, text);
        }
        // A socket whose reserve cannot take its bad blocks fails alone; the
        // other sockets keep their maps and go on.
        if (!BuildMap(i) && !failed) result |= FailSocket(i, "Too many bad blocks in Device");
    }
    return result;
}

// The reserve walk from the area's top down: the k-th listed bad block below
// the reserve takes the k-th good reserve block, listed reserve blocks
// stepped over. False when a bad block finds no good reserve block; its entry
// then stays on its own block (the socket is failed).
bool BBMgrVEZ_No_Map::BuildMap(int dut) {
    const uint32_t data = m_dwBootBlocks - m_dwReserveBlocks;
    uint32_t* map = m_BootMap_p[dut];
    for (uint32_t j = 0; j < m_dwBootBlocks; ++j) map[j] = j;
    const ReserveWalk walk = AssignReplacementsFromTop(*this, dut, m_dwBootBlocks - 1, data, data);
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const BadBlkTable& entry = m_bad_blk_table[dut][k];
        if (entry.bad_blk < data) map[entry.bad_blk] = entry.replace_blk;
    }
    return walk.unserved == 0;
}

void BBMgrVEZ_No_Map::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= m_dwBootBlocks) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, m_dwBootBlocks);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_BootMap_p[i][logical];
}

BBMgrVEZ_No_Map::~BBMgrVEZ_No_Map() {
    dbgprintf("%s", m_dtor_text);
    m_BootMap_p.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("VEZ No Map style", 127, ConstructIn<BBMgrVEZ_No_Map>);
