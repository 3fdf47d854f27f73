/*
 * Maps each logical block to the same physical block on every socket, so bad blocks are neither
 * skipped nor replaced; the image size sets how many blocks are handled.
 */
#include "bbm/families/BBMgr_None.h"

#include <algorithm>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

BBMgr_None::BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                       uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                       uint32_t whole_max_size, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api, data_width,
                  die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset) {
    LargePageMarkerSetting(LARGE_PAGE_MARK_OFFSET);
}

void BBMgr_None::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    // Writes all MAX_SOCKET_NUM entries, so the caller's array must have that many; logical 5
    // gives 5 everywhere, with no range check.
    std::fill(phys, phys + MAX_SOCKET_NUM, logical);
}

// An image of 1000 blocks on a 1024-block device gives 1000; one of 1100 gives 1024.
uint32_t BBMgr_None::NumBlocksProgGet() { return std::min(m_dev_blocks, m_img_blocks); }

uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

// No socket is ever failed for its bad blocks.
bool BBMgr_None::BadBlocksReadNotify() { return false; }

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }
