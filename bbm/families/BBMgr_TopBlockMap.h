// Skip layouts of a full-device image with a few blocks at the device's top
// (boot headers, bad-block tables): a per-socket block map holds the body,
// logical blocks 0 to m_dev_blocks - m_blk_bad_max - 1 skipped onto good
// blocks from the bottom, and the top blocks, logical m_dev_blocks - 1 on the
// highest good block, the one below it on the next good block down, and so
// on. Blocks the map does not place stay UINT32_MAX.
#pragma once

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/SchemePages.h"

class BBMgr_TopBlockMap : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    ~BBMgr_TopBlockMap() override;

    uint32_t m_main_bytes = m_mainarea_sz_bytes;
    uint32_t m_spare_bytes = m_spare_sz_bytes;
    uint32_t m_page_bytes = m_page_sz_bytes;
    uint32_t m_block_bytes = m_page_sz_bytes * m_pages_per_blk;
    DutArrays<uint32_t> m_block_map;  // per DUT: physical block of each logical block
    uint32_t m_translate_tmp[MAX_SOCKET_NUM] = {};

protected:
    uint32_t BodyBlocks() const { return m_dev_blocks - m_blk_bad_max; }
    // Allocates the maps (Initialize).
    void AllocateBlockMap();
    // Maps the body and the logical blocks from `first_top` to the device's end, for every DUT.
    void MapBodyAndTop(uint32_t first_top);
};
