#include "bbm/schemes/BBMgr_VEZ_No_Map.h"

#include <algorithm>

#include "bbm/ReserveReplacement.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

// The boot area by page geometry, searched in order.
struct BootGeometry {
    uint32_t main_words, pages, boot_blocks, reserve_blocks;
};
constexpr BootGeometry kBootGeometries[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

const VezAllowance kWholeDevice = {"BBMgrVEZ_No_Map: dtor\n", nullptr, false,
                                   "Too many bad blocks in SKT%d (%d bad blks)"};

}  // namespace

BBMgrVEZ_No_Map::BBMgrVEZ_No_Map(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                                 uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                 uint32_t whole_max_size, uint32_t bb_mark_offset)
    : BBMgrVEZ_No_Map(kWholeDevice, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                      flash_api, data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size,
                      bb_mark_offset) {}

BBMgrVEZ_No_Map::BBMgrVEZ_No_Map(const VezAllowance& allowance, uint32_t dev_blocks, uint32_t img_blocks,
                                 uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                 FlashProgAPI* flash_api, uint8_t data_width, uint32_t die_start,
                                 uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                 uint32_t whole_max_size, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api, data_width,
                  die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset),
      m_allowance(allowance) {
    for (const BootGeometry& g : kBootGeometries) {
        if (g.main_words != m_mainarea_sz_words || g.pages != m_pages_per_blk) continue;
        m_dwBootBlocks = g.boot_blocks;
        m_dwReserveBlocks = g.reserve_blocks;
        m_dwAllowedBB = g.reserve_blocks;
        return;
    }
    ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Device with these parameters is not found in table");
}

uint32_t BBMgrVEZ_No_Map::NumBlocksProgGet() {
    return std::min(m_img_blocks, m_dwBootBlocks - m_dwReserveBlocks);
}

void BBMgrVEZ_No_Map::Initialize() {
    BadBlockMgr::Initialize();
    if (m_allowance.setting != nullptr) m_flashapi_p->SFValueGet(m_allowance.setting, &m_dwAllowedBB);
    m_BootMap_p.Allocate(m_flashapi_p, m_dwBootBlocks, 0);
    for (uint32_t b = m_dwBootBlocks - m_dwReserveBlocks; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    // The switch-offs are one batch of the host's program list: commit it, as
    // every list change is, so the host does not go on with a pending batch.
    m_flashapi_p->BlockEnableCommit();
}

uint32_t BBMgrVEZ_No_Map::CountedBadBlocks(int dut) const {
    if (!m_allowance.boot_area_only) return m_bad_blk_listed[dut];
    uint32_t count = 0;
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) count += m_bad_blk_table[dut][k].bad_blk < m_dwBootBlocks;
    return count;
}

bool BBMgrVEZ_No_Map::BadBlocksReadNotify() {
    bool result = BadBlockMgr::BadBlocksReadNotify();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t count = CountedBadBlocks(i);
        const bool too_many = count > m_dwAllowedBB;
        if (too_many && FailSocketF(i, m_allowance.too_many_format, static_cast<int>(SocketNumChange(i + 1)),
                                    static_cast<int>(count)))
            result = true;
        // A socket failed for its count takes no part any more: its map may
        // fall short of the reserve without stopping the other sockets.
        if (!BuildMap(i) && !too_many)
            ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Too many bad blocks in Device");
    }
    return result;
}

bool BBMgrVEZ_No_Map::BuildMap(int dut) {
    const uint32_t data_blocks = m_dwBootBlocks - m_dwReserveBlocks;
    uint32_t* map = m_BootMap_p[dut];
    for (uint32_t j = 0; j < m_dwBootBlocks; ++j) map[j] = j;
    // The reserve ends at the device's end when the device is smaller than the area.
    const uint32_t top = std::min(m_dwBootBlocks, m_dev_blocks) - 1;
    const ReserveWalk walk = AssignReplacementsFromTop(*this, dut, top, data_blocks, data_blocks);
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const BadBlkTable& entry = m_bad_blk_table[dut][k];
        if (entry.bad_blk < data_blocks) map[entry.bad_blk] = entry.replace_blk;
    }
    return walk.unserved == 0;
}

void BBMgrVEZ_No_Map::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= m_dwBootBlocks) ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, nullptr);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_BootMap_p[i][logical];
}

BBMgrVEZ_No_Map::~BBMgrVEZ_No_Map() {
    dbgprintf("%s", m_allowance.dtor_line);
    m_BootMap_p.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("VEZ No Map style", 127, BBMgrVEZ_No_Map::Construct);
