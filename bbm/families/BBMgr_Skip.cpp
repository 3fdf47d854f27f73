#include "bbm/families/BBMgr_Skip.h"

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

void BBMgr_Skip::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, phys, 0);
}

uint32_t BBMgr_Skip::NumBlocksProgGet() { return ImageBlocksWithinAllowance(); }

uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = SkipListedBadBlocks(i, logical, start);
        if (phys[i] >= m_dev_blocks)
            FailBeyondDevice(__LINE__, __FILE_NAME__, logical, i, phys[i]);
    }
}
