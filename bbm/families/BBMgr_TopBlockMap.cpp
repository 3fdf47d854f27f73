#include "bbm/families/BBMgr_TopBlockMap.h"

#include "bbm/SkipPlacement.h"
#include "frame/LM_Phapi.h"

void BBMgr_TopBlockMap::AllocateBlockMap() { m_block_map.Allocate(m_flashapi_p, m_dev_blocks, UINT32_MAX); }

void BBMgr_TopBlockMap::MapBodyAndTop(uint32_t first_top) {
    m_block_map.Fill(UINT32_MAX);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        for (uint32_t logical = 0; logical < BodyBlocks(); ++logical)
            m_block_map[i][logical] = SkipListedBadBlocks(i, logical, 0);
        for (uint32_t logical = first_top; logical < m_dev_blocks; ++logical)
            m_block_map[i][logical] = TopDownGoodBlock(*this, i, logical);
    }
}

void BBMgr_TopBlockMap::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= m_dev_blocks) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, m_dev_blocks);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_block_map[i][logical];
}

BBMgr_TopBlockMap::~BBMgr_TopBlockMap() { m_block_map.Release(m_flashapi_p); }
